// Fakes for the device model suite: a driver whose hooks do what the device's
// behaviour record says and count their calls, devices that clean up after
// themselves, and a task that calls into a device while its hook is held.
#pragma once

#include <FreeRTOS.h>
#include <semphr.h>

#include "nimbra/device.h"
#include "nimbra/driver.h"
#include "nimbra/module.h"

#include <string>

namespace nimbra::test {

// Holds a hook open: the hook signals `entered`, then waits for release().
class HookGate {
public:
    HookGate();
    ~HookGate();
    HookGate(const HookGate&) = delete;
    HookGate& operator=(const HookGate&) = delete;

    // Called by the hook; returns the result handed to release().
    error_t pass();
    // Waits until a hook has entered the gate.
    void wait_entered();
    // Lets the held hook return `result`.
    void release(error_t result);

private:
    SemaphoreHandle_t entered_;
    SemaphoreHandle_t released_;
    error_t result_ = ERROR_NONE;
};

// What the test driver's hooks do for one device (the device's `config`).
struct DeviceBehaviour {
    error_t start_result = ERROR_NONE;
    error_t stop_result = ERROR_NONE;
    // When set, the hook waits at the gate and returns what it is released with.
    HookGate* start_gate = nullptr;
    HookGate* stop_gate = nullptr;
    // When non-zero, the hook sleeps this many ticks first, letting other tasks run.
    TickType_t delay = 0;
    int start_calls = 0;
    int stop_calls = 0;
};

// The module that owns the test drivers, so that they can be removed.
extern Module test_owner_module;

// A driver record with the test hooks and one compatible string.
class TestDriver {
public:
    TestDriver(const char* name, const char* compatible, const DeviceType* type = nullptr,
               Module* owner = &test_owner_module);
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    Driver driver {};

private:
    const char* compatible_[2];
};

// A TestDriver constructed and added for the lifetime of the object.
class RegisteredDriver : public TestDriver {
public:
    explicit RegisteredDriver(const char* name, const char* compatible, const DeviceType* type = nullptr);
    ~RegisteredDriver();
};

// A zero-filled device record with its behaviour as configuration. On
// destruction it is brought back to not constructed from any state.
class TestDevice {
public:
    explicit TestDevice(const char* name, Device* parent = nullptr);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    Device device {};
    DeviceBehaviour behaviour;
};

// Stops, removes and destructs `device` as far as it is constructed, added or started.
void bring_down(Device* device);

// Runs `operation(device)` on a task of higher priority than the caller, and
// returns once that task has entered `gate` (the device's hook is held).
class HeldCall {
public:
    HeldCall(error_t (*operation)(Device*), Device* device, HookGate& gate);
    ~HeldCall();
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    // Releases the hook with `hook_result` and returns the operation's result.
    error_t finish(error_t hook_result);

private:
    static void run(void* parameter);

    error_t (*operation_)(Device*);
    Device* device_;
    HookGate& gate_;
    SemaphoreHandle_t done_;
    error_t result_ = ERROR_UNDEFINED;
    bool finished_ = false;
};

} // namespace nimbra::test
