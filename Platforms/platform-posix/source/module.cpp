// The POSIX platform's module: its hooks bring the mock Wi-Fi driver into the
// driver registry and take it out again.
#include "platform_posix_module.h"

#include "mock_wifi.h"

#include "nimbra/check.h"

namespace {

// A driver the platform cannot register, or a driver still bound to a device
// when the platform goes, leaves the board in a state nothing can repair.
error_t start() {
    check(driver_construct_add(&posix_wifi_driver) == 0);
    return ERROR_NONE;
}

error_t stop() {
    check(driver_remove_destruct(&posix_wifi_driver) == 0);
    return ERROR_NONE;
}

} // namespace

extern "C" {

Module platform_posix_module = {
    .name = "platform-posix",
    .start = start,
    .stop = stop,
    .drivers = nullptr,
    .symbols = nullptr,
    .internal = nullptr,
};

} // extern "C"
