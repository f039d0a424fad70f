// The FPGA I/O GPIO controller against the register fake: LED pins as
// outputs in LED0, button pins as inputs from BUTTON, and the kernel's GPIO
// hog, GPIO backlight and GPIO RGB LED on its pins unchanged.
#include "register_fake.h"

#include "mps2_fpgaio_gpio.h"
#include "platform_mps2_an385_module.h"

#include "fake_devices.h"
#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_controller.h"
#include "nimbra/drivers/gpio_hog.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/kernel_init.h"

#include <doctest/doctest.h>

#include <string>

using nimbra::test::DeviceWith;
using nimbra::test::fake_fpgaio;
using nimbra::test::FakeFpgaio;

namespace {

// Picks the register model: the device config and the fake_fpgaio calls must use the same address,
// or the checks would look at a block that the driver did not write.
constexpr uintptr_t BASE = 0x40028000;

struct StartedGpio {
    // The order of the steps matters. The reset forgets the models, so it comes before the preset
    // of led0, and the preset comes before start, which has to overwrite it. The two modules must
    // be up before a device starts by its compatible string.
    explicit StartedGpio(uint8_t led_count = 2, uint8_t button_count = 2)
        : gpio("gpio0", {BASE, led_count, button_count}) {
        nimbra::test::reset_register_fakes();
        fake_fpgaio(BASE).led0 = 0xFFFFFFFF;  // start must turn every LED off
        REQUIRE(module_ensure_started(&root_module) == ERROR_NONE);
        REQUIRE(module_ensure_started(&platform_mps2_an385_module) == ERROR_NONE);
        REQUIRE(gpio.start("arm,mps2-fpgaio-gpio") == ERROR_NONE);
    }
    FakeFpgaio& registers() { return fake_fpgaio(BASE); }
    // Pins count the LEDs first and then the buttons: with 2 LEDs and 2 buttons, pins 0 and 1 are
    // LEDs and pins 2 and 3 are buttons. The spec points at this fixture's device, so the fixture
    // must outlive whatever uses it.
    GpioPinSpec spec(uint8_t pin) { return {&gpio.device, pin, 0}; }
    DeviceWith<Mps2FpgaioGpioConfig> gpio;
};

} // namespace

TEST_SUITE("FPGA I/O GPIO") {

TEST_CASE("start turns the LEDs off and makes one descriptor per LED and button") {
    StartedGpio started;
    CHECK_EQ(started.registers().led0, 0u);
    uint32_t pins = 0;
    CHECK_EQ(gpio_controller_get_pin_count(&started.gpio.device, &pins), ERROR_NONE);
    CHECK_EQ(pins, 4u);

    struct Case {
        const char* what;
        Mps2FpgaioGpioConfig config;
    };
    // LED0 and BUTTON are 32 bits wide with one bit per pin, so 33 is the first count that does
    // not fit. A controller without a pin is refused as well.
    const Case cases[] = {
        {"no pins", {BASE, 0, 0}},
        {"33 LEDs", {BASE, 33, 0}},
        {"33 buttons", {BASE, 2, 33}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        DeviceWith<Mps2FpgaioGpioConfig> bad("gpio_bad", c.config);
        CHECK_EQ(bad.start("arm,mps2-fpgaio-gpio"), ERROR_RESOURCE);  // the bind refused
    }
}

TEST_CASE("an LED pin drives its bit of LED0 and leaves the others") {
    StartedGpio started;
    GpioDescriptor* led1 = gpio_descriptor_acquire(&started.gpio.device, 1, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    REQUIRE(led1 != nullptr);
    started.registers().led0 = 0x1;  // LED 0 lit by someone else
    // Setting pin 1 must read, change and write back: 0x1 | 0x2 = 0x3. A plain write of 0x2 would
    // switch LED 0 off.
    CHECK_EQ(gpio_descriptor_set_level(led1, true), ERROR_NONE);
    CHECK_EQ(started.registers().led0, 0x3u);
    bool high = false;
    CHECK_EQ(gpio_descriptor_get_level(led1, &high), ERROR_NONE);
    CHECK(high);
    CHECK_EQ(gpio_descriptor_set_level(led1, false), ERROR_NONE);
    CHECK_EQ(started.registers().led0, 0x1u);
    // 99 is no valid answer here, so the check fails if the call succeeds without storing a
    // number.
    uint32_t native = 99;
    CHECK_EQ(gpio_descriptor_get_native_pin_number(led1, &native), ERROR_NONE);
    CHECK_EQ(native, 1u);
    CHECK_EQ(gpio_descriptor_release(led1), ERROR_NONE);
}

TEST_CASE("directions the hardware has not are refused") {
    StartedGpio started;
    // An LED cannot be an input, a button cannot be an output.
    CHECK(gpio_descriptor_acquire(&started.gpio.device, 0, GPIO_FLAG_INPUT, GPIO_OWNER_GPIO) == nullptr);
    // With two LEDs, pin 2 is button 0.
    CHECK(gpio_descriptor_acquire(&started.gpio.device, 2, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO) == nullptr);
    // An LED not configured as an output does not drive; a button never does.
    GpioDescriptor* led0 = gpio_descriptor_acquire(&started.gpio.device, 0, 0, GPIO_OWNER_GPIO);
    REQUIRE(led0 != nullptr);
    CHECK_EQ(gpio_descriptor_set_level(led0, true), ERROR_INVALID_STATE);
    GpioDescriptor* button = gpio_descriptor_acquire(&started.gpio.device, 2, GPIO_FLAG_INPUT, GPIO_OWNER_GPIO);
    REQUIRE(button != nullptr);
    CHECK_EQ(gpio_descriptor_set_level(button, true), ERROR_INVALID_STATE);
    // Neither refused write reached the register, which still holds the 0 that start wrote.
    CHECK_EQ(started.registers().led0, 0u);
    CHECK_EQ(gpio_descriptor_add_callback(button, nullptr, nullptr), ERROR_NOT_SUPPORTED);
    gpio_descriptor_release(led0);
    gpio_descriptor_release(button);
}

TEST_CASE("a button pin reads its bit of BUTTON") {
    StartedGpio started;
    // Pin 3 less the two LEDs is button 1, which is bit 1 of BUTTON.
    GpioDescriptor* button1 = gpio_descriptor_acquire(&started.gpio.device, 3, GPIO_FLAG_INPUT, GPIO_OWNER_GPIO);
    REQUIRE(button1 != nullptr);
    // Starts as true so that the first read has to store false to pass.
    bool high = true;
    started.registers().button = 0x1;  // button 0 pressed
    CHECK_EQ(gpio_descriptor_get_level(button1, &high), ERROR_NONE);
    CHECK_FALSE(high);
    started.registers().button = 0x2;
    CHECK_EQ(gpio_descriptor_get_level(button1, &high), ERROR_NONE);
    CHECK(high);
    // The native number is the bit within the pin's own register: 1 for this button, not its
    // controller pin 3.
    uint32_t native = 99;
    CHECK_EQ(gpio_descriptor_get_native_pin_number(button1, &native), ERROR_NONE);
    CHECK_EQ(native, 1u);
    gpio_descriptor_release(button1);
}

TEST_CASE("the controller does not stop while a pin is held") {
    StartedGpio started;
    GpioDescriptor* led0 = gpio_descriptor_acquire(&started.gpio.device, 0, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    REQUIRE(led0 != nullptr);
    // The refused stop must leave the controller usable, because the release and the second stop
    // below still depend on it.
    CHECK_NE(device_stop(&started.gpio.device), ERROR_NONE);
    gpio_descriptor_release(led0);
    CHECK_EQ(device_stop(&started.gpio.device), ERROR_NONE);
}

TEST_CASE("the GPIO hog, the GPIO backlight and the GPIO RGB LED work on its pins") {
    // Five LEDs make pins 0 to 4 outputs and pins 5 and 6 buttons. Being declared first, the
    // controller is destroyed last, after the devices that use its pins.
    StartedGpio started(5, 2);
    DeviceWith<GpioHogConfig> hog("hog", {started.spec(4), GPIO_HOG_MODE_OUTPUT_HIGH});
    REQUIRE(hog.start("gpio-hog") == ERROR_NONE);
    CHECK_EQ(started.registers().led0, 0x10u);

    // The backlight comes up lit on pin 3 and adds 0x08 to the hog's 0x10, which gives 0x18.
    // Brightness 0 takes that bit away again.
    DeviceWith<GpioBacklightConfig> backlight("backlight", {started.spec(3), true});
    REQUIRE(backlight.start("gpio-backlight") == ERROR_NONE);
    CHECK_EQ(started.registers().led0, 0x18u);
    CHECK_EQ(backlight_set_brightness(&backlight.device, 0), ERROR_NONE);
    CHECK_EQ(started.registers().led0, 0x10u);

    // A pin is on or off, so a colour channel that is not zero lights its LED. The initial {255,
    // 0, 9} lights pins 0 and 2, which is 0x05, and with the hog's 0x10 the register reads 0x15.
    DeviceWith<RgbLedGpioConfig> led("rgb", {started.spec(0), started.spec(1), started.spec(2), true, {255, 0, 9}});
    REQUIRE(led.start("rgb-led-gpio") == ERROR_NONE);
    CHECK_EQ(started.registers().led0, 0x15u);
    // A channel value of 1 is enough to light pin 1, and the two zeros switch pins 0 and 2 off:
    // 0x02 | 0x10 = 0x12.
    CHECK_EQ(rgb_led_set_color(&led.device, {0, 1, 0}), ERROR_NONE);
    CHECK_EQ(started.registers().led0, 0x12u);
    // A hog on a button reads as an input.
    DeviceWith<GpioHogConfig> button_hog("button_hog", {started.spec(5), GPIO_HOG_MODE_INPUT});
    CHECK_EQ(button_hog.start("gpio-hog"), ERROR_NONE);
    // Stopping the LED switches its pins off; the hog's LED stays lit.
    nimbra::test::bring_down(&led.device);
    nimbra::test::bring_down(&backlight.device);
    CHECK_EQ(started.registers().led0, 0x10u);
}

} // TEST_SUITE
