// The GPIO hog: its three modes, an unknown mode, and pins it cannot get.
#include "fake_gpio_controller.h"

#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_hog.h"
#include "support/log_capture.h"

#include <doctest/doctest.h>

using nimbra::test::DeviceWith;
using nimbra::test::FakeGpioController;
using nimbra::test::log_of;
using nimbra::test::LogLine;
using nimbra::test::use_fake_and_kernel_drivers;
using Lines = std::vector<LogLine>;

TEST_SUITE("GPIO hog") {

TEST_CASE("each mode acquires the pin for the hog with its direction and level") {
    REQUIRE(use_fake_and_kernel_drivers());
    // The pin spec carries the extra flag 0x100, and the expected flags show that it must survive
    // beside the direction flag the mode adds. An input expects no level write at all, so its row
    // has 0 level sets.
    const struct {
        GpioHogMode mode;
        uint16_t flags;
        int level_sets;
        bool level;
    } cases[] = {
        {GPIO_HOG_MODE_OUTPUT_HIGH, GPIO_FLAG_OUTPUT | 0x100, 1, true},
        {GPIO_HOG_MODE_OUTPUT_LOW, GPIO_FLAG_OUTPUT | 0x100, 1, false},
        {GPIO_HOG_MODE_INPUT, GPIO_FLAG_INPUT | 0x100, 0, false},
    };
    for (const auto& c : cases) {
        CAPTURE(c.mode);
        FakeGpioController gpio("gpio0");
        REQUIRE(gpio.start() == ERROR_NONE);
        // The pin starts at the opposite of the expected level, so the level check passes only if
        // the hog wrote it: for OUTPUT_LOW the pin starts high.
        gpio.pin(4).level = !c.level;
        DeviceWith<GpioHogConfig> hog("hog", {gpio.spec(4, 0x100), c.mode});
        REQUIRE(hog.start("gpio-hog") == ERROR_NONE);

        auto* descriptor = static_cast<GpioDescriptor*>(device_get_driver_data(&hog.device));
        REQUIRE(descriptor != nullptr);
        CHECK(descriptor->pin == 4);
        CHECK(descriptor->owner_type == GPIO_OWNER_HOG);
        CHECK(gpio.pin(4).flags == c.flags);
        CHECK(gpio.config.set_level_calls == c.level_sets);
        if (c.level_sets > 0) CHECK(gpio.pin(4).level == c.level);

        // Stopping lets the pin go; it keeps its level.
        const bool level = gpio.pin(4).level;
        // The descriptor can still be read after the stop because it belongs to the controller's
        // table, and the controller is still started.
        CHECK(device_stop(&hog.device) == ERROR_NONE);
        CHECK(descriptor->owner_type == GPIO_OWNER_NONE);
        CHECK(gpio.pin(4).level == level);
    }
}

TEST_CASE("an unknown mode fails the start quietly and acquires nothing") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // 3 serves as a mode the driver does not know.
    DeviceWith<GpioHogConfig> hog("hog", {gpio.spec(4), 3});
    error_t result = ERROR_NONE;
    CHECK(log_of("GpioHog", [&] { result = hog.start("gpio-hog"); }).empty());
    CHECK(result == ERROR_RESOURCE);
    // No flags call shows that the mode was refused before the pin was configured.
    CHECK(gpio.config.set_flags_calls == 0);
}

TEST_CASE("a hog whose pin is held elsewhere, or whose level fails, does not start and holds nothing") {
    // doctest runs the case body again from the top for each SUBCASE, so each one gets a fresh
    // controller with no failure set.
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);

    SUBCASE("pin held by a backlight") {
        // Destruction runs in reverse order of declaration: hog, backlight, then controller. Pin
        // users are thus stopped before the controller that owns their descriptors.
        DeviceWith<GpioBacklightConfig> backlight("backlight", {gpio.spec(2), false});
        REQUIRE(backlight.start("gpio-backlight") == ERROR_NONE);
        DeviceWith<GpioHogConfig> hog("hog", {gpio.spec(2), GPIO_HOG_MODE_OUTPUT_HIGH});
        error_t result = ERROR_NONE;
        CHECK(log_of("GpioHog", [&] { result = hog.start("gpio-hog"); }) ==
              Lines {{'E', "GpioHog", "Failed to acquire GPIO descriptor"}});
        CHECK(result == ERROR_RESOURCE);
        // The failed start has undone the construction as well, so the destructor finds nothing to
        // bring down.
        CHECK_FALSE(device_is_constructed(&hog.device));
    }
    SUBCASE("level refused") {
        gpio.config.set_level_result = ERROR_TIMEOUT;
        DeviceWith<GpioHogConfig> hog("hog", {gpio.spec(2), GPIO_HOG_MODE_OUTPUT_HIGH});
        error_t result = ERROR_NONE;
        CHECK(log_of("GpioHog", [&] { result = hog.start("gpio-hog"); }) ==
              Lines {{'E', "GpioHog", "Failed to set initial level to 1"}});
        CHECK(result == ERROR_RESOURCE);
        // This succeeds only if the hog gave the pin back after its level write failed.
        GpioDescriptor* free_again = gpio_descriptor_acquire(&gpio.device, 2, 0, GPIO_OWNER_GPIO);
        CHECK(free_again != nullptr);
        if (free_again != nullptr) gpio_descriptor_release(free_again);
    }
}

} // TEST_SUITE
