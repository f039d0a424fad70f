// Find-first over the device registry. The walk holds the registry mutex, so
// the visitors only look at the device they are given.
#include "device_types/find_first.h"

namespace {

bool take_first(Device* device, void* context) {
    *static_cast<Device**>(context) = device;
    return false;
}

bool take_first_ready(Device* device, void* context) {
    if (!device_is_ready(device)) return true;
    *static_cast<Device**>(context) = device;
    return false;
}

} // namespace

namespace nimbra {

Device* find_first_registered(const DeviceType* type) {
    Device* found = nullptr;
    device_for_each_of_type(type, &found, take_first);
    return found;
}

Device* find_first_ready(const DeviceType* type) {
    Device* found = nullptr;
    device_for_each_of_type(type, &found, take_first_ready);
    return found;
}

} // namespace nimbra
