// The GPIO and PWM RGB LEDs: levels and duties from the colour bytes, the
// enable rollback, and what a failed first application does to the start.
#include "fake_gpio_controller.h"
#include "fake_pwm.h"

#include "drivers/gpio_controller_data.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/drivers/rgb_led_pwm.h"
#include "support/log_capture.h"

#include <doctest/doctest.h>

using nimbra::test::DeviceWith;
using nimbra::test::FakeGpioController;
using nimbra::test::FakePwm;
using nimbra::test::log_of;
using nimbra::test::LogLine;
using nimbra::test::use_fake_and_kernel_drivers;
using Lines = std::vector<LogLine>;

namespace {

// RgbColor is compared byte by byte here so that a whole colour fits in one CHECK.
bool same_color(RgbColor a, RgbColor b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The getter's error is checked here, so callers only have to compare the colour.
RgbColor color_of(Device* led) {
    RgbColor color {1, 2, 3};
    CHECK(rgb_led_get_color(led, &color) == ERROR_NONE);
    return color;
}

// The owner the kernel's table records for `pin`.
GpioOwnerType table_owner(FakeGpioController& gpio, uint8_t pin) {
    // Reading the controller's own table shows the owner without acquiring the pin, which would
    // change the very state being checked.
    return static_cast<GpioControllerData*>(device_get_driver_data(&gpio.device))->descriptors[pin].owner_type;
}

// Pins 0, 1 and 2 of `gpio` for red, green and blue.
RgbLedGpioConfig gpio_led_config(FakeGpioController& gpio, bool enable_on_start, RgbColor color) {
    // Each spec points at the controller's device, so `gpio` must be declared before the LED and
    // outlive it.
    return {gpio.spec(0), gpio.spec(1), gpio.spec(2), enable_on_start, color};
}

// Three started PWM outputs for one LED. The configuration holds pointers to the members, so this
// object must be declared before the LED that uses it.
struct ThreePwms {
    ThreePwms() {
        // The members are fully constructed before this body runs, although they are declared
        // further down. A failing REQUIRE ends the test case.
        REQUIRE(red.start() == ERROR_NONE);
        REQUIRE(green.start() == ERROR_NONE);
        REQUIRE(blue.start() == ERROR_NONE);
    }
    RgbLedPwmConfig config(bool enable_on_start, RgbColor color) {
        return {&red.device, &green.device, &blue.device, enable_on_start, color};
    }
    FakePwm red {"pwm_red"};
    FakePwm green {"pwm_green"};
    FakePwm blue {"pwm_blue"};
};

} // namespace

TEST_SUITE("GPIO RGB LED") {

TEST_CASE("a channel is on when enabled and its byte is non-zero") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // A GPIO channel has no brightness: 255 and 7 both switch their pin on, and only 0 leaves it
    // off.
    DeviceWith<RgbLedGpioConfig> led("led", gpio_led_config(gpio, true, {255, 0, 7}));
    REQUIRE(led.start("rgb-led-gpio") == ERROR_NONE);
    CHECK(gpio.pin(0).level);
    CHECK_FALSE(gpio.pin(1).level);
    CHECK(gpio.pin(2).level);
    // The specs carry no flags of their own, so only the output flag is left.
    CHECK(gpio.pin(0).flags == GPIO_FLAG_OUTPUT);

    // Disabling switches the pins off but keeps the stored colour.
    rgb_led_disable(&led.device);
    CHECK_FALSE(gpio.pin(0).level);
    CHECK_FALSE(gpio.pin(2).level);
    CHECK(same_color(color_of(&led.device), {255, 0, 7}));

    // While disabled, a new colour is only stored: pin 1 stays low until the enable applies {0, 1,
    // 0}.
    CHECK(rgb_led_set_color(&led.device, {0, 1, 0}) == ERROR_NONE);
    CHECK_FALSE(gpio.pin(1).level);
    CHECK(rgb_led_enable(&led.device) == ERROR_NONE);
    CHECK(gpio.pin(1).level);
    CHECK_FALSE(gpio.pin(0).level);

    // Stopping switches the pins off and releases them.
    CHECK(device_stop(&led.device) == ERROR_NONE);
    CHECK_FALSE(gpio.pin(1).level);
    // Acquiring succeeds only when the stopped LED no longer owns the pin.
    GpioDescriptor* free_again = gpio_descriptor_acquire(&gpio.device, 1, 0, GPIO_OWNER_GPIO);
    CHECK(free_again != nullptr);
    if (free_again != nullptr) gpio_descriptor_release(free_again);
}

TEST_CASE("an LED not enabled at start has every pin off, even when the first application fails") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // The pins start high, so finding them low proves that the start wrote them even though the
    // LED is not enabled.
    for (int i = 0; i < 3; i++) gpio.pin(i).level = true;
    DeviceWith<RgbLedGpioConfig> led("led", gpio_led_config(gpio, false, {255, 255, 255}));
    REQUIRE(led.start("rgb-led-gpio") == ERROR_NONE);
    for (int i = 0; i < 3; i++) CHECK_FALSE(gpio.pin(i).level);
    // The stop comes before the failure is set, so its three level writes succeed and count in the
    // total below.
    REQUIRE(device_stop(&led.device) == ERROR_NONE);

    gpio.config.set_level_result = ERROR_TIMEOUT;
    // The expected result is ERROR_NONE, so the variable starts with another value to show that
    // the start really assigned it.
    error_t result = ERROR_UNDEFINED;
    // The device is still constructed and added after the stop, so device_start is enough here.
    CHECK(log_of("RgbLedGpio", [&] { result = device_start(&led.device); }) ==
          Lines {{'E', "RgbLedGpio", "Failed to apply LED levels"},
                 {'W', "RgbLedGpio", "led_gpio_apply_levels(led) failed"}});
    CHECK(result == ERROR_NONE);
    // Start and stop set three pins each; the first failing pin ends the sequence.
    CHECK(gpio.config.set_level_calls == 3 + 3 + 1);
}

TEST_CASE("a pin held elsewhere fails the start and frees the pins acquired before it") {
    REQUIRE(use_fake_and_kernel_drivers());
    // The later the held pin, the more has to be rolled back: nothing for red, red for green, red
    // and green for blue.
    const struct {
        uint8_t held_pin;
        const char* message;
    } cases[] = {
        {0, "Failed to acquire red GPIO descriptor"},
        {1, "Failed to acquire green GPIO descriptor"},
        {2, "Failed to acquire blue GPIO descriptor"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.message);
        FakeGpioController gpio("gpio0");
        REQUIRE(gpio.start() == ERROR_NONE);
        // The hog owner type tells this holder apart from the LED in the ownership check below.
        GpioDescriptor* holder = gpio_descriptor_acquire(&gpio.device, c.held_pin, 0, GPIO_OWNER_HOG);
        REQUIRE(holder != nullptr);

        DeviceWith<RgbLedGpioConfig> led("led", gpio_led_config(gpio, true, {1, 1, 1}));
        error_t result = ERROR_NONE;
        CHECK(log_of("RgbLedGpio", [&] { result = led.start("rgb-led-gpio"); }) ==
              Lines {{'E', "RgbLedGpio", c.message}});
        CHECK(result == ERROR_RESOURCE);
        // Every pin is free again except the one held elsewhere.
        for (uint8_t pin = 0; pin < 3; pin++) {
            CAPTURE(pin);
            // With pin 1 held, pin 0 was acquired and must be freed again, pin 1 keeps its hog
            // owner, and pin 2 stays unowned.
            CHECK(table_owner(gpio, pin) == (pin == c.held_pin ? GPIO_OWNER_HOG : GPIO_OWNER_NONE));
        }
        // The pin is released before `gpio` is brought down at the end of the iteration.
        gpio_descriptor_release(holder);
    }
}

TEST_CASE("an LED enabled at start that cannot set its pins still starts, with a warning") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    gpio.config.set_level_result = ERROR_TIMEOUT;
    DeviceWith<RgbLedGpioConfig> led("led", gpio_led_config(gpio, true, {1, 1, 1}));
    error_t result = ERROR_UNDEFINED;
    CHECK(log_of("RgbLedGpio", [&] { result = led.start("rgb-led-gpio"); }) ==
          Lines {{'E', "RgbLedGpio", "Failed to apply LED levels"},
                 {'W', "RgbLedGpio", "led_gpio_enable(led) failed"}});
    CHECK(result == ERROR_NONE);
    CHECK(device_is_ready(&led.device));
    // The failure is cleared so that the stop run by the LED's destructor can write its pins
    // again.
    gpio.config.set_level_result = ERROR_NONE;
}

} // TEST_SUITE

TEST_SUITE("PWM RGB LED") {

TEST_CASE("duties follow the colour bytes, enabled or not") {
    REQUIRE(use_fake_and_kernel_drivers());
    ThreePwms pwms;
    // A duty is period * byte / 255, rounded down, with the fake's default period of 1000: 255
    // gives 1000, 128 gives 501 (501.96), and 0 gives 0.
    DeviceWith<RgbLedPwmConfig> led("led", pwms.config(true, {255, 128, 0}));
    REQUIRE(led.start("rgb-led-pwm") == ERROR_NONE);
    CHECK(pwms.red.config.duty == 1000);
    CHECK(pwms.green.config.duty == 501);
    CHECK(pwms.blue.config.duty == 0);
    // Blue is enabled although its duty is 0, so enabling does not depend on the colour. The inner
    // parentheses are needed because doctest cannot take apart an expression with && or ||.
    CHECK((pwms.red.config.enabled && pwms.green.config.enabled && pwms.blue.config.enabled));

    rgb_led_disable(&led.device);
    CHECK_FALSE((pwms.red.config.enabled || pwms.green.config.enabled || pwms.blue.config.enabled));
    // Unlike the GPIO LED, a disabled PWM LED writes the new duties at once: 1, 2 and 3 of 255
    // give 3.92, 7.84 and 11.76, cut to 3, 7 and 11. The outputs stay disabled.
    CHECK(rgb_led_set_color(&led.device, {1, 2, 3}) == ERROR_NONE);
    CHECK(pwms.red.config.duty == 3);
    CHECK(pwms.green.config.duty == 7);
    CHECK(pwms.blue.config.duty == 11);
    CHECK_FALSE((pwms.red.config.enabled || pwms.green.config.enabled || pwms.blue.config.enabled));
    CHECK(same_color(color_of(&led.device), {1, 2, 3}));

    // Stopping disables the outputs.
    REQUIRE(rgb_led_enable(&led.device) == ERROR_NONE);
    CHECK(device_stop(&led.device) == ERROR_NONE);
    CHECK_FALSE((pwms.red.config.enabled || pwms.green.config.enabled || pwms.blue.config.enabled));
}

TEST_CASE("a failing enable switches the channels already on off again") {
    REQUIRE(use_fake_and_kernel_drivers());
    ThreePwms pwms;
    // The LED starts disabled, and that start must leave the enable and disable counters at 0,
    // because the subcases compare exact counts.
    DeviceWith<RgbLedPwmConfig> led("led", pwms.config(false, {9, 9, 9}));
    REQUIRE(led.start("rgb-led-pwm") == ERROR_NONE);

    SUBCASE("blue fails: red and green go off again") {
        // The channels are enabled in the order red, green, blue, so a failing blue is the case
        // with two channels to undo.
        pwms.blue.config.enable_result = ERROR_TIMEOUT;
        error_t result = ERROR_NONE;
        CHECK(log_of("RgbLedPwm", [&] { result = rgb_led_enable(&led.device); }) ==
              Lines {{'E', "RgbLedPwm", "Failed to enable LED"}});
        CHECK(result == ERROR_TIMEOUT);
        CHECK_FALSE(pwms.red.config.enabled);
        CHECK_FALSE(pwms.green.config.enabled);
        CHECK(pwms.red.config.disable_calls == 1);
        CHECK(pwms.green.config.disable_calls == 1);
        // Blue never came on, so the rollback must not disable it.
        CHECK(pwms.blue.config.disable_calls == 0);
    }
    SUBCASE("green fails: red goes off again") {
        pwms.green.config.enable_result = ERROR_TIMEOUT;
        error_t result = ERROR_NONE;
        // Unlike a failing blue, a failing green is expected to return its error without a log
        // line.
        CHECK(log_of("RgbLedPwm", [&] { result = rgb_led_enable(&led.device); }).empty());
        CHECK(result == ERROR_TIMEOUT);
        CHECK_FALSE(pwms.red.config.enabled);
        CHECK(pwms.red.config.disable_calls == 1);
        // The sequence ends at the first failure, so blue is never asked.
        CHECK(pwms.blue.config.enable_calls == 0);
    }
    SUBCASE("red fails: nothing else is touched and nothing logged") {
        pwms.red.config.enable_result = ERROR_TIMEOUT;
        error_t result = ERROR_NONE;
        CHECK(log_of("RgbLedPwm", [&] { result = rgb_led_enable(&led.device); }).empty());
        CHECK(result == ERROR_TIMEOUT);
        // Call counts cannot be negative, so a sum of 0 means that both are 0.
        CHECK(pwms.green.config.enable_calls + pwms.blue.config.enable_calls == 0);
        CHECK(pwms.red.config.disable_calls + pwms.green.config.disable_calls == 0);
    }
}

TEST_CASE("a first colour that cannot be applied fails the start with nothing left") {
    REQUIRE(use_fake_and_kernel_drivers());
    ThreePwms pwms;
    // A duty is computed from the period, so this breaks the colour at the second channel: red may
    // already have its duty, but blue is never reached.
    pwms.green.config.get_period_result = ERROR_TIMEOUT;
    DeviceWith<RgbLedPwmConfig> led("led", pwms.config(true, {9, 9, 9}));
    REQUIRE(device_construct(&led.device) == ERROR_NONE);
    error_t result = ERROR_NONE;
    // The driver's start function is called directly on a device that is only constructed, because
    // the normal start path reports ERROR_RESOURCE and would hide the driver's own ERROR_TIMEOUT.
    CHECK(log_of("RgbLedPwm", [&] { result = rgb_led_pwm_driver.start_device(&led.device); }) ==
          Lines {{'E', "RgbLedPwm", "Failed to apply LED color"}});
    CHECK(result == ERROR_TIMEOUT);
    CHECK(device_get_driver_data(&led.device) == nullptr);
    CHECK(pwms.blue.config.set_duty_calls == 0);
    CHECK(pwms.red.config.enable_calls == 0);
    // led.start() constructs the device itself, so the construction made by hand has to be undone
    // first.
    REQUIRE(device_destruct(&led.device) == ERROR_NONE);

    // The same failure through the normal path: the error becomes ERROR_RESOURCE and the device is
    // left unconstructed.
    CHECK(led.start("rgb-led-pwm") == ERROR_RESOURCE);
    CHECK_FALSE(device_is_constructed(&led.device));
}

} // TEST_SUITE
