/*
 * Holds the one recorder that all recording entries write to, and wraps a caller's table, kept by
 * pointer, in a constructed device.
 */
#include "recording_driver.h"

namespace devtest {

Recorder recorder;

TypedDevice::TypedDevice(const DeviceType* type, const void* api) {
    driver.name = "recording";
    driver.api = api;
    driver.device_type = type;
    device.name = "typed";
    REQUIRE(device_construct(&device) == ERROR_NONE);
    device_set_driver(&device, &driver);
}

TypedDevice::~TypedDevice() {
    device_destruct(&device);
}

} // namespace devtest
