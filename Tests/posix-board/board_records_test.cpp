// The posix-sim board's generated records hold what its earlier hand-written
// device list held, field by field, and after kernel_init each device has
// the type of the same driver. The expected values below are that list's.
#include "posix_sim_board.h"

#include "platform_posix_module.h"
#include "platform_posix_sim_module.h"
#include "sim_adc.h"
#include "sim_pwm.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/pwm.h"
#include "nimbra/device_types/wifi.h"
#include "nimbra/driver.h"
#include "nimbra/drivers/battery_sense.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_hog.h"
#include "nimbra/drivers/pwm_backlight.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/drivers/rgb_led_pwm.h"
#include "nimbra/root.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The list has no count; it ends at the entry whose device is null. The result is the board's own
// object, so comparing it with a pointer held in a record tests that both are the same device and
// not merely devices of equal name. An unknown name gives nullptr.
Device* device_named(const char* name) {
    for (const DtsDevice* entry = posix_sim_board_devices; entry->device != nullptr; entry++) {
        if (std::strcmp(entry->device->name, name) == 0) return entry->device;
    }
    return nullptr;
}

// The cast is unchecked: Config has to be the type that the named device's record was built with,
// because nothing in the record tells a wrong choice. The two REQUIREs end the test case before a
// null pointer is dereferenced.
template <typename Config>
const Config& config_of(const char* name) {
    Device* device = device_named(name);
    REQUIRE(device != nullptr);
    REQUIRE(device->config != nullptr);
    return *static_cast<const Config*>(device->config);
}

// Controller and flags are the same for all pins checked here, so callers pass just the number.
void check_pin(const GpioPinSpec& pin, uint8_t number) {
    CHECK(pin.controller == device_named("gpio0"));
    CHECK(pin.pin == number);
    CHECK(pin.flags == 0);
}

void check_color(RgbColor color, uint8_t red, uint8_t green, uint8_t blue) {
    CHECK(color.red == red);
    CHECK(color.green == green);
    CHECK(color.blue == blue);
}

} // namespace

TEST_CASE("the generated configuration records hold the hand-written board's values") {
    CHECK(std::strcmp(config_of<RootConfig>("root").model, "posix-sim") == 0);
    // These two devices carry no record, so config_of, which requires one, cannot be used for
    // them.
    CHECK(device_named("gpio0")->config == nullptr);
    CHECK(device_named("wifi0")->config == nullptr);
    for (const char* pwm : {"pwm0", "pwm1", "pwm2", "pwm3"}) {
        CAPTURE(pwm);
        CHECK(config_of<SimPwmConfig>(pwm).period == SIM_PWM_DEFAULT_PERIOD);
    }
    const SimAdcConfig& adc = config_of<SimAdcConfig>("adc0");
    CHECK(adc.raw[0] == 2482);
    // The loop starts at 1 because channel 0 holds the one preset value, the channel that the
    // battery record below refers to.
    for (int channel = 1; channel < SIM_ADC_CHANNEL_COUNT; channel++) CHECK(adc.raw[channel] == 0);

    const GpioHogConfig& hog = config_of<GpioHogConfig>("power-hog");
    check_pin(hog.pin, 0);
    CHECK(hog.mode == GPIO_HOG_MODE_OUTPUT_HIGH);

    const GpioBacklightConfig& backlight_gpio = config_of<GpioBacklightConfig>("backlight-gpio");
    check_pin(backlight_gpio.pin, 1);
    CHECK(backlight_gpio.default_on);

    const PwmBacklightConfig& backlight_pwm = config_of<PwmBacklightConfig>("backlight-pwm");
    // The reference to another device must be resolved to the very object in the board's list.
    CHECK(backlight_pwm.pwm == device_named("pwm0"));
    CHECK(backlight_pwm.min_brightness == 0);
    CHECK(backlight_pwm.max_brightness == 255);
    CHECK(backlight_pwm.default_brightness == 200);

    const RgbLedGpioConfig& led_gpio = config_of<RgbLedGpioConfig>("led-gpio");
    check_pin(led_gpio.red, 2);
    check_pin(led_gpio.green, 3);
    check_pin(led_gpio.blue, 4);
    CHECK(led_gpio.enable_on_start);
    check_color(led_gpio.color, 0, 0, 255);

    const RgbLedPwmConfig& led_pwm = config_of<RgbLedPwmConfig>("led-pwm");
    // The LED takes pwm1 to pwm3 because pwm0 drives the backlight above; the order red, green,
    // blue matters, as a swap would still light the LED.
    CHECK(led_pwm.red == device_named("pwm1"));
    CHECK(led_pwm.green == device_named("pwm2"));
    CHECK(led_pwm.blue == device_named("pwm3"));
    CHECK(led_pwm.enable_on_start);
    check_color(led_pwm.color, 255, 128, 0);

    const BatterySenseConfig& battery = config_of<BatterySenseConfig>("battery");
    CHECK(battery.adc.controller == device_named("adc0"));
    CHECK(battery.adc.channel == 0);
    CHECK(battery.reference_mv == 3300);
    CHECK(battery.ratio_per_mille == 2000);
}

TEST_CASE("the board's modules are the platform's two, and after kernel_init every device has its driver's type") {
    CHECK(posix_sim_board_modules[0] == &platform_posix_module);
    CHECK(posix_sim_board_modules[1] == &platform_posix_sim_module);
    // The null third entry is the list's end, so the three checks together fix its length at two.
    CHECK(posix_sim_board_modules[2] == nullptr);
    // Drivers are looked up below, which needs the kernel up; a failed start therefore ends the
    // test case here.
    REQUIRE(kernel_init(posix_sim_board_modules, posix_sim_board_devices) == ERROR_NONE);
    struct Expected {
        const char* name;
        const char* type; // the type's name; "-" for a driver without a type
    };
    // The rows stand in the order of the board's list and are compared by index, so a device that
    // has moved fails just as a missing one does.
    const std::vector<Expected> expected = {
        {"root", "-"},
        {"gpio0", GPIO_CONTROLLER_TYPE.name},
        {"pwm0", PWM_TYPE.name},
        {"pwm1", PWM_TYPE.name},
        {"pwm2", PWM_TYPE.name},
        {"pwm3", PWM_TYPE.name},
        {"adc0", ADC_CONTROLLER_TYPE.name},
        {"wifi0", WIFI_TYPE.name},
        {"power-hog", "gpio_hog"},
        {"backlight-gpio", BACKLIGHT_TYPE.name},
        {"backlight-pwm", BACKLIGHT_TYPE.name},
        {"led-gpio", RGB_LED_TYPE.name},
        {"led-pwm", RGB_LED_TYPE.name},
        {"battery", "-"},
    };
    // The counter is declared outside the loop because its final value is checked after it.
    size_t index = 0;
    for (const DtsDevice* entry = posix_sim_board_devices; entry->device != nullptr; entry++, index++) {
        // A device added to the board but not to the table stops here, before expected[index]
        // reads past the end.
        REQUIRE(index < expected.size());
        CAPTURE(entry->device->name);
        CHECK(std::string(entry->device->name) == expected[index].name);
        CHECK(entry->status == DTS_DEVICE_STATUS_OKAY);
        Driver* driver = device_get_driver(entry->device);
        REQUIRE(driver != nullptr);
        // Both sides are compared as text, not as pointers, and a driver without a type is mapped
        // to the table's "-".
        CHECK(std::string(driver->device_type != nullptr ? driver->device_type->name : "-") == expected[index].type);
    }
    // Catches a board that is too short: with 13 devices the loop would pass, but index would be
    // 13 against 14 rows.
    CHECK(index == expected.size());
}
