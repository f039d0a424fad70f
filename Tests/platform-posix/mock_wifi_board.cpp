/*
 * Boots a board with a single device when constructed and takes it down when destroyed: the device
 * goes first, then the platform module that supplies its driver, then the kernel module.
 */
#include "mock_wifi_board.h"

#include "platform_posix_module.h"

#include "nimbra/kernel_init.h"

#include <doctest/doctest.h>

namespace nimbra::test {

MockWifiBoard::MockWifiBoard() {
    device.name = "wifi0";
    Module* const modules[] = {&platform_posix_module, nullptr};
    const DtsDevice devices[] = {
        {&device, "posix,mock-wifi", DTS_DEVICE_STATUS_OKAY},
        {nullptr, nullptr, DTS_DEVICE_STATUS_OKAY},
    };
    REQUIRE(kernel_init(modules, devices) == ERROR_NONE);
}

MockWifiBoard::~MockWifiBoard() {
    // The nested checks skip the undo steps for a state that the test has already left.
    if (device_is_constructed(&device)) {
        if (device_is_added(&device)) {
            CHECK(device_stop(&device) == ERROR_NONE);
            CHECK(device_remove(&device) == ERROR_NONE);
        }
        CHECK(device_destruct(&device) == ERROR_NONE);
    }
    CHECK(module_ensure_destructed(&platform_posix_module) == ERROR_NONE);
    CHECK(module_ensure_destructed(&root_module) == ERROR_NONE);
}

} // namespace nimbra::test
