// Kernel-private part of the device model: the state behind Device::internal
// and the registry of added devices. Shared by the device core and the device
// queries; nothing outside the kernel includes it.
#pragma once

#include "nimbra/concurrent/mutex.h"
#include "nimbra/concurrent/recursive_mutex.h"
#include "nimbra/device.h"
#include "nimbra/driver.h"

#include <cstdint>
#include <vector>

struct DeviceState {
    // Bound to its driver and running.
    bool started;
    // In the registry.
    bool added;
    // A start is in progress: the driver's start hook is running.
    bool starting;
    // A stop is in progress: the driver's stop hook is running.
    bool stopping;
};

struct DeviceInternal {
    // The driver the device will be or is bound to.
    Driver* driver;
    // Owned by the bound driver; never read or freed by the kernel.
    void* driver_data;
    // Guards state, children and ref_count.
    RecursiveMutex mutex;
    DeviceState state;
    // The added devices whose parent is this device, in the order they were added.
    std::vector<Device*> children;
    // References taken with device_get.
    int32_t ref_count;
};

namespace nimbra {

// The added devices in the order they were added. The registry does not own
// them. The mutex guards only the array and is never held while a device's
// parent lock is taken; it is taken before a device's own lock.
struct DeviceLedger {
    DeviceLedger() { mutex_construct(&mutex); }
    ~DeviceLedger() { mutex_destruct(&mutex); }
    DeviceLedger(const DeviceLedger&) = delete;
    DeviceLedger& operator=(const DeviceLedger&) = delete;

    std::vector<Device*> devices;
    Mutex mutex;
};

// The one registry, created on first use.
DeviceLedger& get_ledger();

} // namespace nimbra
