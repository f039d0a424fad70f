// Device core: the registry of added devices and the lifecycle
// construct -> add -> start -> stop -> remove -> destruct, with references,
// the per-device recursive lock and parent/child links.
#include "device_internal.h"
#include "try_append.h"

#include "nimbra/device_listener.h"
#include "nimbra/driver.h"
#include "nimbra/log.h"

#include <algorithm>
#include <cstdio>
#include <new>

// Setting the parent of a started device aborts through the standard
// assertion in every build type, so it must not be compiled out.
#undef NDEBUG
#include <cassert>

#include "nimbra/check.h"

namespace {

const char* TAG = "device";

using nimbra::DeviceLedger;
using nimbra::MutexGuard;
using nimbra::RecursiveMutexGuard;

// Records `child` under `device`, its parent, which must already be added;
// false when the list of children cannot grow.
bool device_add_child(Device* device, Device* child) {
    // A parent that is not even constructed has no lock to take.
    check(device->internal != nullptr);
    RecursiveMutexGuard guard(device->internal->mutex);
    check(device->internal->state.added);
    return nimbra::try_append(device->internal->children, child);
}

// Drops `device` from the registry; false when it was not there.
bool unregister_device(Device* device) {
    DeviceLedger& ledger = nimbra::get_ledger();
    MutexGuard guard(ledger.mutex);
    auto position = std::find(ledger.devices.begin(), ledger.devices.end(), device);
    if (position == ledger.devices.end()) return false;
    ledger.devices.erase(position);
    return true;
}

// Drops the first record of `child` under `device`; nothing if absent.
void device_remove_child(Device* device, Device* child) {
    RecursiveMutexGuard guard(device->internal->mutex);
    std::vector<Device*>& children = device->internal->children;
    auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end()) children.erase(found);
}

} // namespace

namespace nimbra {

DeviceLedger& get_ledger() {
    // Function-local static: constructed once, thread-safely, on first use.
    static DeviceLedger ledger;
    return ledger;
}

} // namespace nimbra

extern "C" {

error_t device_construct(Device* device) {
    // Constructing again would drop the state, lock and registry entry of the first construction.
    if (device->internal != nullptr) return ERROR_INVALID_STATE;
    auto* internal = new (std::nothrow) DeviceInternal {};
    if (internal == nullptr) return ERROR_OUT_OF_MEMORY;
    recursive_mutex_construct(&internal->mutex);
    // The lock comes from the RTOS heap, which may be exhausted as well.
    if (internal->mutex.handle == nullptr) {
        delete internal;
        return ERROR_OUT_OF_MEMORY;
    }
    device->internal = internal;
    log_generic(LOG_LEVEL_DEBUG, TAG, "construct %s", device->name);
    return ERROR_NONE;
}

error_t device_destruct(Device* device) {
    DeviceInternal* internal = device->internal;
    // Never constructed, or already destructed.
    if (internal == nullptr) return ERROR_INVALID_STATE;
    {
        RecursiveMutexGuard guard(internal->mutex);
        // References come first: a referenced device reports busy in any state.
        if (internal->ref_count > 0) return ERROR_RESOURCE_BUSY;
        if (internal->state.started || internal->state.added) return ERROR_INVALID_STATE;
        if (!internal->children.empty()) return ERROR_INVALID_STATE;
        log_generic(LOG_LEVEL_DEBUG, TAG, "destruct %s", device->name);
        device->internal = nullptr;
    }
    // The lock is released before it is destroyed.
    recursive_mutex_destruct(&internal->mutex);
    delete internal;
    return ERROR_NONE;
}

error_t device_add(Device* device) {
    log_generic(LOG_LEVEL_DEBUG, TAG, "add %s", device->name);
    DeviceInternal* internal = device->internal;
    if (internal == nullptr || internal->state.added || internal->state.started) return ERROR_INVALID_STATE;
    {
        DeviceLedger& ledger = nimbra::get_ledger();
        MutexGuard guard(ledger.mutex);
        if (!nimbra::try_append(ledger.devices, device)) return ERROR_OUT_OF_MEMORY;
    }
    // The parent's lock is taken on its own, never under the registry mutex.
    if (device->parent != nullptr && !device_add_child(device->parent, device)) {
        (void)unregister_device(device);
        return ERROR_OUT_OF_MEMORY;
    }
    internal->state.added = true;
    return ERROR_NONE;
}

error_t device_remove(Device* device) {
    log_generic(LOG_LEVEL_DEBUG, TAG, "remove %s", device->name);
    DeviceInternal* internal = device->internal;
    if (internal == nullptr || internal->state.started || !internal->state.added) return ERROR_INVALID_STATE;
    if (device->parent != nullptr) device_remove_child(device->parent, device);
    if (!unregister_device(device)) {
        // The device stays added, so it goes back under its parent.
        if (device->parent != nullptr) check(device_add_child(device->parent, device));
        return ERROR_NOT_FOUND;
    }
    internal->state.added = false;
    return ERROR_NONE;
}

error_t device_start(Device* device) {
    log_generic(LOG_LEVEL_INFO, TAG, "start %s", device->name);
    DeviceInternal* internal = device->internal;
    if (internal == nullptr) return ERROR_INVALID_STATE;
    Driver* driver = nullptr;
    {
        RecursiveMutexGuard guard(internal->mutex);
        if (!internal->state.added || internal->driver == nullptr) return ERROR_INVALID_STATE;
        if (internal->state.started) return ERROR_NONE;
        if (internal->state.starting) return ERROR_RESOURCE_BUSY;
        internal->state.starting = true;
        driver = internal->driver;
    }
    // No kernel lock is held while the driver's hook runs: it may lock the
    // device itself and add child devices. The starting flag turns away a
    // second start meanwhile.
    const error_t bind_result = driver_bind(driver, device);
    {
        RecursiveMutexGuard guard(internal->mutex);
        internal->state.starting = false;
        internal->state.started = bind_result == ERROR_NONE;
    }
    if (bind_result != ERROR_NONE) return ERROR_RESOURCE;
    device_listener_notify(device, DEVICE_EVENT_STARTED);
    return ERROR_NONE;
}

error_t device_stop(Device* device) {
    log_generic(LOG_LEVEL_INFO, TAG, "stop %s", device->name);
    DeviceInternal* internal = device->internal;
    if (internal == nullptr) return ERROR_INVALID_STATE;
    Driver* driver = nullptr;
    {
        RecursiveMutexGuard guard(internal->mutex);
        if (!internal->state.added) return ERROR_INVALID_STATE;
        if (!internal->state.started) return ERROR_NONE;
        if (internal->state.stopping) return ERROR_RESOURCE_BUSY;
        internal->state.stopping = true;
        driver = internal->driver;
    }
    const error_t unbind_result = driver_unbind(driver, device);
    {
        RecursiveMutexGuard guard(internal->mutex);
        internal->state.stopping = false;
        // A driver that refuses to stop leaves the device started. Busy is
        // passed on: the stop may be asked for again once the driver's
        // resources are given back.
        if (unbind_result == ERROR_RESOURCE_BUSY) return ERROR_RESOURCE_BUSY;
        if (unbind_result != ERROR_NONE) return ERROR_RESOURCE;
        internal->state.started = false;
    }
    device_listener_notify(device, DEVICE_EVENT_STOPPED);
    return ERROR_NONE;
}

error_t device_construct_add(Device* device, const char* compatible) {
    Driver* driver = driver_find_compatible(compatible);
    if (driver == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Can't find driver '%s' for device '%s'", compatible, device->name);
        return ERROR_RESOURCE;
    }
    const error_t construct_result = device_construct(device);
    if (construct_result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to construct device %s: %s", device->name,
                    error_to_string(construct_result));
        return construct_result;
    }
    device_set_driver(device, driver);
    const error_t add_result = device_add(device);
    if (add_result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to add device %s: %s", device->name, error_to_string(add_result));
        device_destruct(device);
        return add_result;
    }
    return ERROR_NONE;
}

error_t device_construct_add_start(Device* device, const char* compatible) {
    const error_t add_result = device_construct_add(device, compatible);
    if (add_result != ERROR_NONE) return add_result;
    const error_t start_result = device_start(device);
    if (start_result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to start device %s: %s", device->name,
                    error_to_string(start_result));
        device_remove(device);
        device_destruct(device);
        return start_result;
    }
    return ERROR_NONE;
}

void device_set_parent(Device* device, Device* parent) {
    if (device->internal->state.started) {
        // The assertion aborts: whatever the log has buffered goes out first.
        fflush(stdout);
        assert(!device->internal->state.started);
    }
    device->parent = parent;
}

Device* device_get_parent(Device* device) {
    return device->parent;
}

void device_set_driver(Device* device, Driver* driver) {
    device->internal->driver = driver;
}

Driver* device_get_driver(Device* device) {
    return device->internal->driver;
}

void device_set_driver_data(Device* device, void* driver_data) {
    device->internal->driver_data = driver_data;
}

void* device_get_driver_data(Device* device) {
    return device->internal->driver_data;
}

bool device_is_constructed(Device* device) {
    return device->internal != nullptr;
}

bool device_is_added(Device* device) {
    return device->internal->state.added;
}

bool device_is_ready(Device* device) {
    return device->internal->state.started;
}

bool device_is_compatible(Device* device, const char* compatible) {
    Driver* driver = device->internal->driver;
    return driver != nullptr && driver_is_compatible(driver, compatible);
}

const DeviceType* device_get_type(Device* device) {
    Driver* driver = device->internal->driver;
    return driver != nullptr ? driver_get_device_type(driver) : nullptr;
}

void device_lock(Device* device) {
    recursive_mutex_lock(&device->internal->mutex);
}

bool device_try_lock(Device* device, TickType_t timeout) {
    return recursive_mutex_try_lock(&device->internal->mutex, timeout);
}

void device_unlock(Device* device) {
    recursive_mutex_unlock(&device->internal->mutex);
}

error_t device_get(Device* device) {
    DeviceInternal* internal = device->internal;
    if (internal == nullptr) return ERROR_INVALID_STATE;
    RecursiveMutexGuard guard(internal->mutex);
    internal->ref_count++;
    return ERROR_NONE;
}

void device_put(Device* device) {
    DeviceInternal* internal = device->internal;
    RecursiveMutexGuard guard(internal->mutex);
    check(internal->ref_count > 0);
    internal->ref_count--;
}

} // extern "C"
