/*
 * Implements a PWM output as variables in the FakePwmState behind the device's `config`. Period,
 * duty and enable are independent: no setter adjusts or checks another value, so a test sees
 * exactly what a driver wrote. The state is ready as soon as the device record exists, so the
 * driver needs no start or stop function.
 */
#include "fake_pwm.h"

#include "nimbra/device_types/pwm.h"

namespace nimbra::test {

namespace {

FakePwmState& state_of(Device* device) {
    // The cast removes only the const of the `config` pointer; the record itself is a non-const
    // member of DeviceWith.
    return *static_cast<FakePwmState*>(const_cast<void*>(device->config));
}

error_t set_period(Device* device, uint32_t period) {
    state_of(device).period = period;
    return ERROR_NONE;
}

error_t get_period(Device* device, uint32_t* period) {
    FakePwmState& state = state_of(device);
    // Failing here leaves `*period` unset and lets a test break a duty calculation before any duty
    // is written.
    if (state.get_period_result != ERROR_NONE) return state.get_period_result;
    *period = state.period;
    return ERROR_NONE;
}

error_t set_duty(Device* device, uint32_t duty) {
    FakePwmState& state = state_of(device);
    // Counting comes first, so a test can tell an output that refused a duty from one that was
    // never asked.
    state.set_duty_calls++;
    if (state.set_duty_result != ERROR_NONE) return state.set_duty_result;
    state.duty = duty;
    return ERROR_NONE;
}

error_t get_duty(Device* device, uint32_t* duty) {
    *duty = state_of(device).duty;
    return ERROR_NONE;
}

error_t set_inverted(Device* device, bool inverted) {
    state_of(device).inverted = inverted;
    return ERROR_NONE;
}

error_t is_inverted(Device* device, bool* inverted) {
    *inverted = state_of(device).inverted;
    return ERROR_NONE;
}

error_t enable(Device* device) {
    FakePwmState& state = state_of(device);
    state.enable_calls++;
    // A refused enable leaves the output in its previous state.
    if (state.enable_result != ERROR_NONE) return state.enable_result;
    state.enabled = true;
    return ERROR_NONE;
}

error_t disable(Device* device) {
    FakePwmState& state = state_of(device);
    state.disable_calls++;
    // A refused disable leaves an enabled output on.
    if (state.disable_result != ERROR_NONE) return state.disable_result;
    state.enabled = false;
    return ERROR_NONE;
}

error_t is_enabled(Device* device, bool* enabled) {
    *enabled = state_of(device).enabled;
    return ERROR_NONE;
}

const PwmApi FAKE_PWM_API = {
    .set_period = set_period,
    .get_period = get_period,
    .set_duty = set_duty,
    .get_duty = get_duty,
    .set_inverted = set_inverted,
    .is_inverted = is_inverted,
    .enable = enable,
    .disable = disable,
    .is_enabled = is_enabled,
};

// The null entry ends the list of compatible strings.
const char* const COMPATIBLE[] = {FAKE_PWM_COMPATIBLE, nullptr};

} // namespace

Driver fake_pwm_driver = {
    .name = "fake_pwm",
    .compatible = COMPATIBLE,
    .start_device = nullptr,
    .stop_device = nullptr,
    .api = &FAKE_PWM_API,
    .device_type = &PWM_TYPE,
    .owner = &fake_devices_module,
    .internal = nullptr,
};

} // namespace nimbra::test
