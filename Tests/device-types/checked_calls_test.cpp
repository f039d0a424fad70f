// Checked device calls (NIMBRA_CHECKED_DEVICE_CALLS, on in Debug): a call for
// a device of another type, without a driver or table, or to an entry left
// null ends in a fatal check naming the function, the device and the fault.
// Unchecked builds forward without looking, so these cases are skipped there.
#include "recording_driver.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/display.h"
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/device_types/pwm.h"
#include "nimbra/device_types/rgb_led.h"

#include "child_process.h"
#include "fatal_check_result.h"

#include <functional>
#include <string>

using devtest::recording_api;
using devtest::TypedDevice;
using nimbra::test::check_ended_by_fatal_check;
using nimbra::test::run_in_child;

namespace {

// Makes checked device calls that must be refused and compares the fatal message of each with the
// text expected. A refused call ends its process, so it runs in a child; two cases then use the
// same tables in the test process for calls that must succeed. Those land in the shared
// devtest::recorder, which has to be reset before its count means anything. CHECKED skips the
// cases at run time, so they are still compiled in unchecked builds.
constexpr bool CHECKED = NIMBRA_CHECKED_DEVICE_CALLS;

// A typed device with its own device and driver names.
struct NamedDevice : TypedDevice {
    // TypedDevice sets up the device first and the names are filled in afterwards; the expected
    // messages quote them.
    NamedDevice(const char* device_name, const char* driver_name, const DeviceType* type, const void* api)
        : TypedDevice(type, api) {
        device.name = device_name;
        driver.name = driver_name;
    }
};

// One call that must be refused, with its expected message. The lambdas may capture locals of the
// test case by reference, so a Misuse must not outlive that case.
struct Misuse {
    const char* name;
    std::function<void()> call;
    std::string condition;
};

void check_each_ends_in_its_check(const Misuse* misuses, size_t count) {
    for (size_t i = 0; i < count; i++) {
        CAPTURE(misuses[i].name);
        check_ended_by_fatal_check(run_in_child(misuses[i].call), misuses[i].condition);
    }
}

} // namespace

TEST_SUITE("checked device calls") {

TEST_CASE("a call for a device whose driver is of another type names both types" * doctest::skip(!CHECKED)) {
    const auto backlight_api = recording_api<BacklightApi, 5>();
    NamedDevice backlight("backlight0", "gpio_backlight", &BACKLIGHT_TYPE, &backlight_api);
    // The table itself is a full backlight table, so the missing type alone is what ends the call;
    // a null type prints as (none).
    NamedDevice untyped("thing0", "untyped", nullptr, &backlight_api);
    GpioDescriptor descriptor_on_backlight {};
    descriptor_on_backlight.controller = &backlight.device;
    // display_get_gap_x is included because a null entry would just give it a default, and the
    // type still has to be checked first.
    const Misuse misuses[] = {
        {"entry of the other type's table", [&] { rgb_led_set_color(&backlight.device, {1, 2, 3}); },
         "rgb_led_set_color: device \"backlight0\" has driver \"gpio_backlight\" of type \"backlight\", not "
         "\"rgb_led\""},
        {"optional entry", [&] { display_get_gap_x(&backlight.device); },
         "display_get_gap_x: device \"backlight0\" has driver \"gpio_backlight\" of type \"backlight\", not "
         "\"display\""},
        {"handle whose device is of another type",
         [&] { gpio_descriptor_set_level(&descriptor_on_backlight, true); },
         "gpio_descriptor_set_level: device \"backlight0\" has driver \"gpio_backlight\" of type \"backlight\", "
         "not \"gpio-controller\""},
        {"driver of no type", [&] { backlight_get_max_brightness(&untyped.device); },
         "backlight_get_max_brightness: device \"thing0\" has driver \"untyped\" of type \"(none)\", not "
         "\"backlight\""},
    };
    check_each_ends_in_its_check(misuses, std::size(misuses));
    // The misuse ended only the children: the right type is still served.
    devtest::recorder.reset(ERROR_NONE);
    CHECK(backlight_set_brightness(&backlight.device, 7) == ERROR_NONE);
    CHECK(devtest::recorder.calls == 1);
}

TEST_CASE("a mandatory entry left null ends in the check instead of a jump to address 0" * doctest::skip(!CHECKED)) {
    auto pwm_api = recording_api<PwmApi, 9>();
    // Clearing one entry after the table is built leaves the other eight recording, which the
    // pwm_enable call at the end relies on.
    pwm_api.set_duty = nullptr;
    NamedDevice pwm("pwm0", "half_pwm", &PWM_TYPE, &pwm_api);
    auto led_api = recording_api<RgbLedApi, 4>();
    // disable returns nothing, so the caller could not learn of the missing entry from a result.
    led_api.disable = nullptr;
    NamedDevice led("led0", "led_without_disable", &RGB_LED_TYPE, &led_api);
    const Misuse misuses[] = {
        {"status entry", [&] { pwm_set_duty(&pwm.device, 10); },
         "pwm_set_duty: driver \"half_pwm\" of device \"pwm0\" leaves the entry empty"},
        {"entry with no result", [&] { rgb_led_disable(&led.device); },
         "rgb_led_disable: driver \"led_without_disable\" of device \"led0\" leaves the entry empty"},
    };
    check_each_ends_in_its_check(misuses, std::size(misuses));
    // The other entries of the same tables are called as usual.
    devtest::recorder.reset(ERROR_NONE);
    CHECK(pwm_enable(&pwm.device) == ERROR_NONE);
    CHECK(rgb_led_enable(&led.device) == ERROR_NONE);
    // Both tables share one recorder, so one call through each gives 2.
    CHECK(devtest::recorder.calls == 2);
}

TEST_CASE("a device without a driver or a table, or not constructed, is named with what it lacks" *
          doctest::skip(!CHECKED)) {
    Device bare {};
    bare.name = "bare0";
    Device driverless {};
    driverless.name = "driverless0";
    REQUIRE(device_construct(&driverless) == ERROR_NONE);
    NamedDevice tableless("tableless0", "no_table", &RGB_LED_TYPE, nullptr);
    // Each row gets one step further than the one before: null pointer, no construct, no driver,
    // then a driver of the right type with a null table.
    const Misuse misuses[] = {
        {"no device", [] { rgb_led_enable(nullptr); }, "rgb_led_enable: no device"},
        {"not constructed", [&] { rgb_led_enable(&bare); }, "rgb_led_enable: device \"bare0\" is not constructed"},
        {"no driver", [&] { rgb_led_enable(&driverless); }, "rgb_led_enable: device \"driverless0\" has no driver"},
        {"no table", [&] { rgb_led_enable(&tableless.device); },
         "rgb_led_enable: driver \"no_table\" of device \"tableless0\" has no table of functions"},
    };
    check_each_ends_in_its_check(misuses, std::size(misuses));
    // driverless is not wrapped in a TypedDevice, so its construct is undone by hand; bare was
    // never constructed and needs nothing.
    device_destruct(&driverless);
}

TEST_CASE("optional entries left null keep their defaults in a checked call" * doctest::skip(!CHECKED)) {
    // The leading word 0b0101 is data, so the 21 entries are numbered from 1. With has_capability
    // null the answer comes from that word: 0b0101 & 0b0100 is non-zero, so true, and 0b0101 &
    // 0b0010 is 0, so false.
    auto display_api = recording_api<DisplayApi, 21, 1>(0b0101u);
    display_api.get_gap_x = nullptr;
    display_api.get_backlight = nullptr;
    display_api.has_capability = nullptr;
    NamedDevice display("display0", "plain_display", &DISPLAY_TYPE, &display_api);
    Device* backlight = nullptr;
    CHECK(display_get_gap_x(&display.device) == 0);
    CHECK(display_get_backlight(&display.device, &backlight) == ERROR_NOT_SUPPORTED);
    CHECK(display_has_capability(&display.device, 0b0100));
    CHECK_FALSE(display_has_capability(&display.device, 0b0010));
}

} // TEST_SUITE
