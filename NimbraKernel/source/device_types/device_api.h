// The forwarding rule of the device-type functions: a device's behaviour is
// the table of functions of the driver set for it. Nothing is checked on the
// way; calling a type function for a device of another type, or without a
// driver, is the caller's mistake.
#pragma once

#include "nimbra/device.h"
#include "nimbra/driver.h"

namespace nimbra {

template <typename Api>
const Api* device_api(Device* device) {
    return static_cast<const Api*>(device_get_driver(device)->api);
}

} // namespace nimbra
