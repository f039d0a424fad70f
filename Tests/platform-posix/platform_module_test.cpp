// The POSIX platform module: its start makes the mock Wi-Fi driver available
// to device construction, its stop takes it away, and a driver it cannot add
// or remove ends the process.
#include "allocation_failure.h"
#include "mock_wifi.h"
#include "platform_posix_module.h"

#include "support/fatal_check_result.h"

#include "nimbra/device_types/wifi.h"

#include <doctest/doctest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace nimbra::test;

namespace {

const char* const COMPATIBLE = "posix,mock-wifi";

// Constructs and adds a device for the mock Wi-Fi compatible string; true
// when a driver was found. The device is taken down again before returning.
bool can_construct_device() {
    Device device {};
    device.name = "wifi0";
    if (device_construct_add(&device, COMPATIBLE) != ERROR_NONE) return false;
    CHECK(device_get_driver(&device) == &posix_wifi_driver);
    CHECK(device_get_type(&device) == &WIFI_TYPE);
    CHECK(device_remove(&device) == ERROR_NONE);
    CHECK(device_destruct(&device) == ERROR_NONE);
    return true;
}

} // namespace

TEST_CASE("platform module: started, it provides mock_wifi for posix,mock-wifi; stopped, it takes it away") {
    CHECK(std::string(platform_posix_module.name) == "platform-posix");
    REQUIRE(driver_find_compatible(COMPATIBLE) == nullptr);
    CHECK_FALSE(can_construct_device());

    // Twice, since the module's life can begin again after a stop.
    for (int round = 0; round < 2; round++) {
        CAPTURE(round);
        REQUIRE(module_construct_add_start(&platform_posix_module) == ERROR_NONE);
        Driver* driver = driver_find_compatible(COMPATIBLE);
        REQUIRE(driver == &posix_wifi_driver);
        CHECK(std::string(driver->name) == "mock_wifi");
        CHECK(driver->owner == &platform_posix_module);
        CHECK(can_construct_device());

        CHECK(module_stop(&platform_posix_module) == ERROR_NONE);
        CHECK(driver_find_compatible(COMPATIBLE) == nullptr);
        CHECK_FALSE(can_construct_device());
        CHECK(module_ensure_destructed(&platform_posix_module) == ERROR_NONE);
    }
}

TEST_CASE("platform module: a driver it cannot add or remove ends the process") {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* condition;
    };
    const Case cases[] = {
        {"start without memory for the driver",
         [] {
             REQUIRE(module_construct(&platform_posix_module) == ERROR_NONE);
             FailNothrowAllocation failing;
             module_start(&platform_posix_module);
         },
         "driver_construct_add(&posix_wifi_driver) == 0"},
        {"stop while a device is bound to the driver",
         [] {
             REQUIRE(module_construct_add_start(&platform_posix_module) == ERROR_NONE);
             static Device device {};
             device.name = "wifi0";
             REQUIRE(device_construct_add_start(&device, COMPATIBLE) == ERROR_NONE);
             module_stop(&platform_posix_module);
         },
         "driver_remove_destruct(&posix_wifi_driver) == 0"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        check_ended_by_fatal_check(run_in_child(c.body), c.condition);
    }
    // The children's registries were their own.
    CHECK(driver_find_compatible(COMPATIBLE) == nullptr);
}
