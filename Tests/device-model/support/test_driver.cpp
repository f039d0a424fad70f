/*
 * Drives the device model with scripted hooks. A TestDevice passes its behaviour record as the
 * device's config, and the driver hooks read it back from there to count the call, sleep, wait at
 * a gate or return a set result. A HeldCall runs an operation on its own task and stops inside the
 * gated hook, so the test can look at the device halfway through; finish() then lets both go on.
 */
#include "support/test_driver.h"

#include <task.h>

#include <doctest/doctest.h>

namespace nimbra::test {

Module test_owner_module = {"test-owner", nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

DeviceBehaviour* behaviour_of(Device* device) {
    return static_cast<DeviceBehaviour*>(const_cast<void*>(device->config));
}

error_t test_start_device(Device* device) {
    DeviceBehaviour* behaviour = behaviour_of(device);
    if (behaviour == nullptr) return ERROR_NONE;
    behaviour->start_calls++;
    if (behaviour->delay != 0) vTaskDelay(behaviour->delay);
    // A gate overrides start_result: the hook returns whatever release() was given.
    if (behaviour->start_gate != nullptr) return behaviour->start_gate->pass();
    return behaviour->start_result;
}

error_t test_stop_device(Device* device) {
    DeviceBehaviour* behaviour = behaviour_of(device);
    if (behaviour == nullptr) return ERROR_NONE;
    behaviour->stop_calls++;
    if (behaviour->delay != 0) vTaskDelay(behaviour->delay);
    if (behaviour->stop_gate != nullptr) return behaviour->stop_gate->pass();
    return behaviour->stop_result;
}

} // namespace

HookGate::HookGate()
    : entered_(xSemaphoreCreateBinary()), released_(xSemaphoreCreateBinary()) {}

HookGate::~HookGate() {
    vSemaphoreDelete(entered_);
    vSemaphoreDelete(released_);
}

error_t HookGate::pass() {
    xSemaphoreGive(entered_);
    xSemaphoreTake(released_, portMAX_DELAY);
    return result_;
}

void HookGate::wait_entered() {
    xSemaphoreTake(entered_, portMAX_DELAY);
}

void HookGate::release(error_t result) {
    // Stored before the semaphore is given, because the held hook reads it as soon as it wakes.
    result_ = result;
    xSemaphoreGive(released_);
}

TestDriver::TestDriver(const char* name, const char* compatible, const DeviceType* type, Module* owner)
    : compatible_ {compatible, nullptr} {
    driver.name = name;
    // Points into this object, which is why a TestDriver cannot be copied.
    driver.compatible = compatible_;
    driver.start_device = test_start_device;
    driver.stop_device = test_stop_device;
    driver.device_type = type;
    driver.owner = owner;
}

RegisteredDriver::RegisteredDriver(const char* name, const char* compatible, const DeviceType* type)
    : TestDriver(name, compatible, type) {
    REQUIRE(driver_construct_add(&driver) == ERROR_NONE);
}

RegisteredDriver::~RegisteredDriver() {
    CHECK(driver_remove_destruct(&driver) == ERROR_NONE);
}

TestDevice::TestDevice(const char* name, Device* parent) {
    device.name = name;
    device.config = &behaviour;
    device.parent = parent;
}

TestDevice::~TestDevice() {
    bring_down(&device);
    CHECK_FALSE(device_is_constructed(&device));
}

void bring_down(Device* device) {
    if (!device_is_constructed(device)) return;
    if (device_is_added(device)) {
        // The results are ignored, since the device may be added without being started.
        device_stop(device);
        device_remove(device);
    }
    device_destruct(device);
}

HeldCall::HeldCall(error_t (*operation)(Device*), Device* device, HookGate& gate)
    : operation_(operation), device_(device), gate_(gate), done_(xSemaphoreCreateBinary()) {
    const UBaseType_t priority = uxTaskPriorityGet(nullptr) + 1;
    REQUIRE(xTaskCreate(run, "held_call", 4096, this, priority, nullptr) == pdPASS);
    gate_.wait_entered();
}

HeldCall::~HeldCall() {
    // The task still uses this object, so it has to finish before the semaphore goes.
    if (!finished_) finish(ERROR_NONE);
    vSemaphoreDelete(done_);
}

error_t HeldCall::finish(error_t hook_result) {
    gate_.release(hook_result);
    xSemaphoreTake(done_, portMAX_DELAY);
    finished_ = true;
    return result_;
}

void HeldCall::run(void* parameter) {
    auto* call = static_cast<HeldCall*>(parameter);
    call->result_ = call->operation_(call->device_);
    xSemaphoreGive(call->done_);
    // A FreeRTOS task must not return from its function, so it deletes itself.
    vTaskDelete(nullptr);
}

} // namespace nimbra::test
