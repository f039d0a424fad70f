// Device queries: walks over the registry and lookups by name, type and
// compatible string, all in the order the devices were added. Walks and
// lookups hold the registry mutex for their whole length, so a device cannot
// leave the registry while a visitor looks at it or a reference is taken.
#include "device_internal.h"

#include "nimbra/driver.h"

#include <cstring>

namespace {

using nimbra::DeviceLedger;
using nimbra::MutexGuard;

bool is_of_type(Device* device, const DeviceType* type) {
    Driver* driver = device->internal->driver;
    return driver != nullptr && driver->device_type == type;
}

// Calls `visit` for each added device until it returns false. The registry
// mutex is held throughout; it is not recursive, so `visit` must not query
// or change the registry.
template <typename Visit>
void walk_registry(Visit visit) {
    DeviceLedger& ledger = nimbra::get_ledger();
    MutexGuard guard(ledger.mutex);
    for (Device* device : ledger.devices) {
        if (!visit(device)) return;
    }
}

// The lookup procedure: the first added device that `matches` is handed out
// with a reference, taken while the registry mutex still holds it in place.
template <typename Matches>
error_t find_first(Device** out, Matches matches) {
    DeviceLedger& ledger = nimbra::get_ledger();
    MutexGuard guard(ledger.mutex);
    for (Device* device : ledger.devices) {
        if (!matches(device)) continue;
        const error_t result = device_get(device);
        if (result == ERROR_NONE) *out = device;
        return result;
    }
    return ERROR_NOT_FOUND;
}

} // namespace

extern "C" {

void device_for_each(void* context, DeviceVisitor visitor) {
    walk_registry([&](Device* device) { return visitor(device, context); });
}

void device_for_each_of_type(const DeviceType* type, void* context, DeviceVisitor visitor) {
    walk_registry([&](Device* device) { return !is_of_type(device, type) || visitor(device, context); });
}

void device_for_each_child(Device* device, void* context, DeviceVisitor visitor) {
    for (Device* child : device->internal->children) {
        if (!visitor(child, context)) return;
    }
}

size_t device_get_child_count(Device* device) {
    return device->internal->children.size();
}

bool device_exists_of_type(const DeviceType* type) {
    bool found = false;
    walk_registry([&](Device* device) {
        found = is_of_type(device, type);
        return !found;
    });
    return found;
}

bool device_has_active_by_type(const DeviceType* type) {
    bool found = false;
    // The started flag is read without the device lock: the answer is a snapshot.
    walk_registry([&](Device* device) {
        found = is_of_type(device, type) && device->internal->state.started;
        return !found;
    });
    return found;
}

error_t device_get_by_name(const char* name, Device** out) {
    // No device is named by a null name.
    if (name == nullptr) return ERROR_NOT_FOUND;
    return find_first(out, [&](Device* device) {
        return device->name != nullptr && std::strcmp(device->name, name) == 0;
    });
}

error_t device_get_first_by_type(const DeviceType* type, Device** out) {
    return find_first(out, [&](Device* device) { return is_of_type(device, type); });
}

error_t device_get_first_active_by_type(const DeviceType* type, Device** out) {
    return find_first(out, [&](Device* device) {
        return is_of_type(device, type) && device->internal->state.started;
    });
}

error_t device_get_first_by_compatible(const char* compatible, Device** out) {
    return find_first(out, [&](Device* device) { return device_is_compatible(device, compatible); });
}

} // extern "C"
