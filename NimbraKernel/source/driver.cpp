// Driver registry and binding: drivers in the order they were added, found by
// compatible string (the first added wins), and bound to devices as they start.
#include "driver_internal.h"
#include "try_append.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device.h"
#include "nimbra/log.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

const char* TAG = "driver";

// The registry does not own the drivers and does not refuse duplicates. A
// static object, so its lock is created during static initialisation.
struct DriverLedger {
    DriverLedger() { mutex_construct(&mutex); }
    ~DriverLedger() { mutex_destruct(&mutex); }
    DriverLedger(const DriverLedger&) = delete;
    DriverLedger& operator=(const DriverLedger&) = delete;

    void lock() { mutex_lock(&mutex); }
    void unlock() { mutex_unlock(&mutex); }

    std::vector<Driver*> drivers;
    Mutex mutex;
};

DriverLedger ledger;


bool is_permanent(const Driver* driver) {
    return driver->owner == nullptr;
}

// A driver that was never constructed, or has been destructed, has no state
// left to bind with or to free.
bool is_destroyed(const Driver* driver) {
    return driver->internal == nullptr || driver->internal->destroyed;
}

} // namespace

extern "C" {

error_t driver_construct(Driver* driver) {
    auto* internal = new (std::nothrow) DriverInternal {};
    if (internal == nullptr) return ERROR_OUT_OF_MEMORY;
    driver->internal = internal;
    return ERROR_NONE;
}

error_t driver_destruct(Driver* driver) {
    if (is_permanent(driver)) return ERROR_NOT_ALLOWED;
    if (is_destroyed(driver) || driver->internal->bind_count.load() != 0) return ERROR_INVALID_STATE;
    DriverInternal* internal = driver->internal;
    internal->destroyed = true;
    driver->internal = nullptr;
    delete internal;
    return ERROR_NONE;
}

error_t driver_add(Driver* driver) {
    log_generic(LOG_LEVEL_INFO, TAG, "add %s", driver->name);
    std::lock_guard<DriverLedger> guard(ledger);
    return nimbra::try_append(ledger.drivers, driver) ? ERROR_NONE : ERROR_OUT_OF_MEMORY;
}

error_t driver_remove(Driver* driver) {
    log_generic(LOG_LEVEL_INFO, TAG, "remove %s", driver->name);
    if (is_permanent(driver)) return ERROR_NOT_ALLOWED;
    std::lock_guard<DriverLedger> guard(ledger);
    auto position = std::find(ledger.drivers.begin(), ledger.drivers.end(), driver);
    if (position == ledger.drivers.end()) return ERROR_NOT_FOUND;
    ledger.drivers.erase(position);
    return ERROR_NONE;
}

error_t driver_construct_add(Driver* driver) {
    if (driver_construct(driver) != ERROR_NONE) return ERROR_RESOURCE;
    if (driver_add(driver) != ERROR_NONE) {
        // Undone, so that the driver can be constructed again; a permanent
        // driver's destruct would refuse.
        delete driver->internal;
        driver->internal = nullptr;
        return ERROR_RESOURCE;
    }
    return ERROR_NONE;
}

error_t driver_remove_destruct(Driver* driver) {
    if (driver_remove(driver) != ERROR_NONE) return ERROR_RESOURCE;
    if (driver_destruct(driver) != ERROR_NONE) return ERROR_RESOURCE;
    return ERROR_NONE;
}

bool driver_is_compatible(Driver* driver, const char* compatible) {
    if (compatible == nullptr || driver->compatible == nullptr) return false;
    for (const char* const* entry = driver->compatible; *entry != nullptr; entry++) {
        if (std::strcmp(*entry, compatible) == 0) return true;
    }
    return false;
}

Driver* driver_find_compatible(const char* compatible) {
    std::lock_guard<DriverLedger> guard(ledger);
    for (Driver* driver : ledger.drivers) {
        if (driver_is_compatible(driver, compatible)) return driver;
    }
    return nullptr;
}

error_t driver_bind(Driver* driver, Device* device) {
    if (is_destroyed(driver) || !device_is_added(device)) return ERROR_INVALID_STATE;
    if (driver->start_device != nullptr) {
        const error_t result = driver->start_device(device);
        if (result != ERROR_NONE) return result;
    }
    driver->internal->bind_count.fetch_add(1);
    log_generic(LOG_LEVEL_INFO, TAG, "bound %s to %s", driver->name, device->name);
    return ERROR_NONE;
}

error_t driver_unbind(Driver* driver, Device* device) {
    if (is_destroyed(driver) || !device_is_added(device)) return ERROR_INVALID_STATE;
    if (driver->stop_device != nullptr) {
        const error_t result = driver->stop_device(device);
        if (result != ERROR_NONE) return result;
    }
    driver->internal->bind_count.fetch_sub(1);
    log_generic(LOG_LEVEL_INFO, TAG, "unbound %s from %s", driver->name, device->name);
    return ERROR_NONE;
}

const DeviceType* driver_get_device_type(Driver* driver) {
    return driver->device_type;
}

} // extern "C"
