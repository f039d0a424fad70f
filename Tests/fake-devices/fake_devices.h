// Shared pieces of the fake drivers: the module that brings them, and device
// records with a configuration that are brought down when they go out of scope.
#pragma once

#include "nimbra/device.h"
#include "nimbra/module.h"

namespace nimbra::test {

// Owns the fake GPIO controller, PWM and ADC drivers: starting it registers
// them (list it among kernel_init's modules, or call use_fake_and_kernel_drivers).
extern Module fake_devices_module;

// Starts the kernel module (the kernel's drivers) and fake_devices_module,
// once per process; both stay started. False when either fails.
bool use_fake_and_kernel_drivers();

// Stops, removes and destructs `device` as far as it is constructed, added or started.
void bring_down(Device* device);

// A named device whose `config` is its own Config record.
template <typename Config>
struct DeviceWith {
    explicit DeviceWith(const char* name, const Config& initial = {}) : config(initial) {
        device.name = name;
        device.config = &config;
    }
    ~DeviceWith() { bring_down(&device); }
    DeviceWith(const DeviceWith&) = delete;
    DeviceWith& operator=(const DeviceWith&) = delete;

    error_t start(const char* compatible) { return device_construct_add_start(&device, compatible); }

    Device device {};
    Config config;
};

} // namespace nimbra::test
