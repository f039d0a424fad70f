#include "mock_wifi_board.h"

#include "platform_posix_module.h"

#include <doctest/doctest.h>

namespace nimbra::test {

MockWifiBoard::MockWifiBoard() {
    device.name = "wifi0";
    REQUIRE(module_construct_add_start(&platform_posix_module) == ERROR_NONE);
    REQUIRE(device_construct_add_start(&device, "posix,mock-wifi") == ERROR_NONE);
}

MockWifiBoard::~MockWifiBoard() {
    if (device_is_constructed(&device)) {
        if (device_is_added(&device)) {
            CHECK(device_stop(&device) == ERROR_NONE);
            CHECK(device_remove(&device) == ERROR_NONE);
        }
        CHECK(device_destruct(&device) == ERROR_NONE);
    }
    CHECK(module_ensure_destructed(&platform_posix_module) == ERROR_NONE);
}

} // namespace nimbra::test
