// The forwarding rule of the device-type functions: a device's behaviour is
// the table of functions of the driver set for it, and each public function
// calls one entry of it.
//
// Unchecked (NIMBRA_CHECKED_DEVICE_CALLS 0, the Release default) nothing is
// looked at on the way: the driver (read in place, as device_get_driver
// does), its table, one entry, one indirect call.
// Calling a type function for a device of another type, or without a driver,
// is the caller's mistake.
//
// Checked (1, the Debug default) each call first makes sure that the device
// is constructed, has a driver of the function's type with a table, and, for
// an entry the function calls unconditionally, that the entry is there;
// otherwise it ends in a fatal check naming the function, the device and what
// is wrong.
#pragma once

#include "device_internal.h"

#include "nimbra/device.h"
#include "nimbra/driver.h"

#ifndef NIMBRA_CHECKED_DEVICE_CALLS
#define NIMBRA_CHECKED_DEVICE_CALLS 0
#endif

namespace nimbra {

// Ends in the fatal check unless `device` has a driver of `type` with a table.
void check_device_call(const char* function, Device* device, const DeviceType* type);
// Ends in the fatal check: the driver of `device` leaves the entry that `function` calls empty.
[[noreturn]] void fail_device_call_without_entry(const char* function, Device* device);

// The table of the driver set for `device`, for the public function
// `function` of the device type `type`.
template <typename Api>
const Api* device_api(Device* device, [[maybe_unused]] const DeviceType& type, [[maybe_unused]] const char* function) {
    if constexpr (NIMBRA_CHECKED_DEVICE_CALLS) check_device_call(function, device, &type);
    return static_cast<const Api*>(device->internal->driver->api);
}

// The entry that `function` of the device type `type` calls unconditionally,
// from the table of the driver set for `device`.
template <typename Api, typename Entry>
Entry device_entry(Device* device, Entry Api::*entry, const DeviceType& type, const char* function) {
    const Entry found = device_api<Api>(device, type, function)->*entry;
    if constexpr (NIMBRA_CHECKED_DEVICE_CALLS) {
        if (found == nullptr) fail_device_call_without_entry(function, device);
    }
    return found;
}

} // namespace nimbra
