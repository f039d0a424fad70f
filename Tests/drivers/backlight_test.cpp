// The GPIO and PWM backlights: on/off through a pin, the duty arithmetic,
// and the stored brightness that changes only when the hardware accepted it.
#include "fake_gpio_controller.h"
#include "fake_pwm.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/pwm_backlight.h"
#include "support/log_capture.h"

#include <doctest/doctest.h>

#include <cstdint>

using nimbra::test::DeviceWith;
using nimbra::test::FakeGpioController;
using nimbra::test::FakePwm;
using nimbra::test::log_of;
using nimbra::test::LogLine;
using nimbra::test::use_fake_and_kernel_drivers;
using Lines = std::vector<LogLine>;

namespace {

// Drives the two backlight drivers through the public backlight calls against fake hardware and
// then reads the fake to see what arrived there. The fake controller or PWM is started first,
// because the backlight's configuration refers to it and its start already uses it to apply a
// default. Failures are injected by setting one of the fake's result fields before the call under
// test. The reported brightness is then compared with the state of the pin or duty, so a driver
// that updates one without the other is caught.
uint8_t brightness_of(Device* device) {
    // An arbitrary start value that no case here expects, so a getter that reports success without
    // writing is noticed by the caller's comparison.
    uint8_t brightness = 0xEE;
    CHECK(backlight_get_brightness(device, &brightness) == ERROR_NONE);
    return brightness;
}

} // namespace

TEST_SUITE("GPIO backlight") {

TEST_CASE("switches the pin on for any non-zero brightness and off for 0") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // The second field is the default state, here off. The 0x100 is an extra flag that must reach
    // the pin together with the output flag the driver adds itself.
    DeviceWith<GpioBacklightConfig> backlight("backlight", {gpio.spec(1, 0x100), false});
    // The pin is raised beforehand so that the low level after the start proves the driver applied
    // its default, rather than finding the pin low already.
    gpio.pin(1).level = true;
    REQUIRE(backlight.start("gpio-backlight") == ERROR_NONE);
    CHECK_FALSE(gpio.pin(1).level);
    CHECK(gpio.pin(1).flags == (GPIO_FLAG_OUTPUT | 0x100));
    CHECK(brightness_of(&backlight.device) == 0);
    CHECK(backlight_get_min_brightness(&backlight.device) == 0);
    CHECK(backlight_get_max_brightness(&backlight.device) == 1);

    // The driver stores the state of the pin and not the number asked for: 200 is accepted
    // although the maximum is 1, and reads back as 1.
    CHECK(backlight_set_brightness(&backlight.device, 200) == ERROR_NONE);
    CHECK(gpio.pin(1).level);
    CHECK(brightness_of(&backlight.device) == 1);
    CHECK(backlight_set_brightness(&backlight.device, 0) == ERROR_NONE);
    CHECK_FALSE(gpio.pin(1).level);
    CHECK(brightness_of(&backlight.device) == 0);

    // A refused level keeps the previous state, in both directions.
    gpio.config.set_level_result = ERROR_TIMEOUT;
    error_t result = ERROR_NONE;
    CHECK(log_of("GpioBacklight", [&] { result = backlight_set_brightness(&backlight.device, 5); }) ==
          Lines {{'E', "GpioBacklight", "Failed to enable backlight"}});
    CHECK(result == ERROR_TIMEOUT);
    CHECK(brightness_of(&backlight.device) == 0);
    // The refusal is lifted for one call so that the backlight is really on. Only from that state
    // can the failing switch-off below show that the stored 1 survives.
    gpio.config.set_level_result = ERROR_NONE;
    REQUIRE(backlight_set_brightness(&backlight.device, 1) == ERROR_NONE);
    gpio.config.set_level_result = ERROR_TIMEOUT;
    CHECK(log_of("GpioBacklight", [&] { result = backlight_set_brightness(&backlight.device, 0); }) ==
          Lines {{'E', "GpioBacklight", "Failed to disable backlight"}});
    CHECK(result == ERROR_TIMEOUT);
    CHECK(brightness_of(&backlight.device) == 1);

    // Stopping lets the pin go even when it cannot be switched off.
    CHECK(device_stop(&backlight.device) == ERROR_NONE);
    // The timeout set above is still in force during the stop. Releasing the pin does not reset
    // its flags, so they read as they did after the start.
    CHECK(gpio.pin(1).flags == (GPIO_FLAG_OUTPUT | 0x100));
    // Acquisition returns null for a pin that still has an owner, so a non-null result shows that
    // the stop gave up the driver's claim.
    GpioDescriptor* free_again = gpio_descriptor_acquire(&gpio.device, 1, 0, GPIO_OWNER_GPIO);
    CHECK(free_again != nullptr);
    if (free_again != nullptr) gpio_descriptor_release(free_again);
}

TEST_CASE("a default that cannot be applied is a warning, not a failed start") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // Set before the start, so the first level the driver tries to write, its default of on, is
    // the one refused.
    gpio.config.set_level_result = ERROR_TIMEOUT;
    DeviceWith<GpioBacklightConfig> backlight("backlight", {gpio.spec(1), true});
    error_t result = ERROR_UNDEFINED;
    // Two lines are expected in this order: the set function reports the refused level as an
    // error, then the start code downgrades the outcome to a warning and carries on.
    CHECK(log_of("GpioBacklight", [&] { result = backlight.start("gpio-backlight"); }) ==
          Lines {{'E', "GpioBacklight", "Failed to enable backlight"},
                 {'W', "GpioBacklight", "gpio_backlight_set_brightness_default(backlight) failed"}});
    CHECK(result == ERROR_NONE);
    CHECK(device_is_ready(&backlight.device));
    // No level was ever accepted, so the stored brightness is still the initial 0 even though the
    // default asked for on.
    CHECK(brightness_of(&backlight.device) == 0);
}

TEST_CASE("a pin that cannot be acquired fails the start") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // The fake has 8 pins by default, numbered 0 to 7, so pin 9 does not exist and the acquisition
    // returns null. Unlike a refused default, this leaves the driver nothing to control.
    DeviceWith<GpioBacklightConfig> backlight("backlight", {gpio.spec(9), true});
    error_t result = ERROR_NONE;
    CHECK(log_of("GpioBacklight", [&] { result = backlight.start("gpio-backlight"); }) ==
          Lines {{'E', "GpioBacklight", "Failed to acquire GPIO descriptor"}});
    CHECK(result == ERROR_RESOURCE);
}

} // TEST_SUITE

TEST_SUITE("PWM backlight") {

TEST_CASE("the duty is in proportion between minimum and maximum, and full above the maximum") {
    REQUIRE(use_fake_and_kernel_drivers());
    // The duty is period * (brightness - min) / (max - min), rounded down. For 10 to 110 and
    // brightness 60 that is 1000 * 50 / 100 = 500; for 0 to 255 and brightness 1 it is 1000 / 255
    // = 3. In the last row 4294967295 * 254 needs more than 32 bits before the division, so a
    // 32-bit product would wrap and miss 4278124286. A period of 0 gives a duty of 0 without an
    // error.
    const struct {
        uint8_t min;
        uint8_t max;
        uint32_t period;
        uint8_t brightness;
        uint32_t duty;
    } cases[] = {
        {10, 110, 1000, 60, 500},
        {10, 110, 1000, 200, 1000},
        {10, 110, 1000, 11, 10},
        {0, 255, 1000, 1, 3},
        {0, 255, 1000, 255, 1000},
        {0, 1, 1000, 1, 1000},
        {254, 255, 1000, 255, 1000},
        {0, 255, 0, 128, 0},
        {0, 255, UINT32_MAX, 255, UINT32_MAX},
        {0, 255, UINT32_MAX, 254, 4278124286u},
    };
    for (const auto& c : cases) {
        CAPTURE(c.min);
        CAPTURE(c.max);
        CAPTURE(c.period);
        CAPTURE(c.brightness);
        FakePwm pwm("pwm0", c.period);
        REQUIRE(pwm.start() == ERROR_NONE);
        // The default equals the minimum, which leaves the PWM disabled after the start. The
        // enabled check below therefore depends on the set call and not on the start.
        DeviceWith<PwmBacklightConfig> backlight("backlight", {&pwm.device, c.min, c.max, c.min});
        REQUIRE(backlight.start("pwm-backlight") == ERROR_NONE);

        CHECK(backlight_set_brightness(&backlight.device, c.brightness) == ERROR_NONE);
        CHECK(pwm.config.duty == c.duty);
        CHECK(pwm.config.enabled);
        // The stored value is the one asked for, even above the maximum: 200 in a range ending at
        // 110 gives full duty but still reads back as 200.
        CHECK(brightness_of(&backlight.device) == c.brightness);
        CHECK(backlight_get_min_brightness(&backlight.device) == c.min);
        CHECK(backlight_get_max_brightness(&backlight.device) == c.max);
    }
}

TEST_CASE("at or below the minimum the PWM is disabled and the duty left alone") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakePwm pwm("pwm0");
    REQUIRE(pwm.start() == ERROR_NONE);
    DeviceWith<PwmBacklightConfig> backlight("backlight", {&pwm.device, 10, 110, 60});
    REQUIRE(backlight.start("pwm-backlight") == ERROR_NONE);
    // Confirms the starting point: the default 60 lies halfway between 10 and 110, giving half the
    // fake's period. The loop relies on this 500 to show that the duty is not touched.
    REQUIRE(pwm.config.duty == 500);
    REQUIRE(pwm.config.enabled);

    // 10 is the boundary itself and 5 lies below it. Both must take the disable path; for 5, an
    // unsigned 5 - 10 would otherwise wrap to a huge duty.
    for (uint8_t brightness : {10, 5}) {
        CAPTURE(brightness);
        const int duty_calls = pwm.config.set_duty_calls;
        // Raised again by hand because the first pass left the PWM disabled; without this the
        // second pass would succeed even if the driver did nothing.
        pwm.config.enabled = true;
        CHECK(backlight_set_brightness(&backlight.device, brightness) == ERROR_NONE);
        CHECK_FALSE(pwm.config.enabled);
        CHECK(pwm.config.duty == 500);
        // The call count catches a driver that rewrites the same duty, which comparing the value
        // alone would miss.
        CHECK(pwm.config.set_duty_calls == duty_calls);
        CHECK(brightness_of(&backlight.device) == brightness);
    }

    // Stopping disables the PWM.
    REQUIRE(backlight_set_brightness(&backlight.device, 60) == ERROR_NONE);
    CHECK(device_stop(&backlight.device) == ERROR_NONE);
    CHECK_FALSE(pwm.config.enabled);
}

TEST_CASE("a failing step is logged and returned, and the stored brightness stays") {
    REQUIRE(use_fake_and_kernel_drivers());
    using nimbra::test::FakePwmState;
    // Each row names the fake's result field to fail through a member pointer. Brightness 80 is
    // above the minimum and takes the period, duty and enable path; 5 is below it and takes the
    // disable path. A failed enable is returned without a line from this driver, hence the empty
    // log.
    const struct {
        error_t FakePwmState::*failing;
        uint8_t brightness;
        Lines log;
    } cases[] = {
        {&FakePwmState::get_period_result, 80, {{'E', "PwmBacklight", "Failed to get PWM period"}}},
        {&FakePwmState::set_duty_result, 80, {{'E', "PwmBacklight", "Failed to set PWM duty"}}},
        {&FakePwmState::enable_result, 80, {}},
        {&FakePwmState::disable_result, 5, {{'E', "PwmBacklight", "Failed to disable PWM"}}},
    };
    for (const auto& c : cases) {
        CAPTURE(c.log);
        FakePwm pwm("pwm0");
        REQUIRE(pwm.start() == ERROR_NONE);
        DeviceWith<PwmBacklightConfig> backlight("backlight", {&pwm.device, 10, 110, 60});
        REQUIRE(backlight.start("pwm-backlight") == ERROR_NONE);
        // The known stored value, 60, differs from both 80 and 5, so an update made despite the
        // failure would show.
        REQUIRE(brightness_of(&backlight.device) == 60);

        pwm.config.*c.failing = ERROR_TIMEOUT;
        error_t result = ERROR_NONE;
        CHECK(log_of("PwmBacklight", [&] { result = backlight_set_brightness(&backlight.device, c.brightness); }) ==
              c.log);
        CHECK(result == ERROR_TIMEOUT);
        CHECK(brightness_of(&backlight.device) == 60);
        // Cleared before the backlight and the PWM are destroyed at the end of the pass, so the
        // injected failure does not reach into their teardown.
        pwm.config.*c.failing = ERROR_NONE;
    }
}

TEST_CASE("a default that cannot be applied does not fail the start") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakePwm pwm("pwm0");
    REQUIRE(pwm.start() == ERROR_NONE);
    pwm.config.get_period_result = ERROR_TIMEOUT;
    DeviceWith<PwmBacklightConfig> backlight("backlight", {&pwm.device, 10, 110, 60});
    CHECK(backlight.start("pwm-backlight") == ERROR_NONE);
    CHECK(device_is_ready(&backlight.device));
    // The stored brightness begins at the configured minimum, 10, and not at 0 or at the default
    // 60 that was never applied.
    CHECK(brightness_of(&backlight.device) == 10);
}

TEST_CASE("a range without steps is refused at start") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakePwm pwm("pwm0");
    REQUIRE(pwm.start() == ERROR_NONE);
    // The maximum is once below the minimum of 100 and once equal to it. With 100 and 100 the duty
    // formula would divide by zero.
    for (const uint8_t max : {0, 100}) {
        CAPTURE(max);
        DeviceWith<PwmBacklightConfig> backlight("backlight", {&pwm.device, 100, max, 100});
        // The start hook is called directly on a constructed device to see the driver's own error
        // code, because a regular start reports the same refusal as ERROR_RESOURCE. The device is
        // destructed again before that regular start.
        REQUIRE(device_construct(&backlight.device) == ERROR_NONE);
        CHECK(pwm_backlight_driver.start_device(&backlight.device) == ERROR_INVALID_ARGUMENT);
        CHECK(device_get_driver_data(&backlight.device) == nullptr);
        CHECK(device_destruct(&backlight.device) == ERROR_NONE);
        CHECK(backlight.start("pwm-backlight") == ERROR_RESOURCE);
    }
    // The PWM outlives both passes, so its counters cover all four refused starts: the range is
    // checked before the hardware is touched.
    CHECK(pwm.config.enable_calls + pwm.config.disable_calls + pwm.config.set_duty_calls == 0);
}

} // TEST_SUITE
