// Simulated PWM output: the PWM table over a small record in memory per
// started device, kept as its driver data.
#include "sim_pwm.h"

#include "platform_posix_sim_module.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device.h"
#include "nimbra/device_types/pwm.h"

#include <algorithm>
#include <new>

namespace {

using nimbra::MutexGuard;

// One heap record per started device, made by start_output and freed by stop_output. Between calls
// the period is at least 1 and the duty is at most the period; set_period and set_duty keep both
// rules while holding the mutex, so a new writer must do the same.
struct SimPwmState {
    Mutex mutex;
    uint32_t period;
    uint32_t duty;
    bool inverted;
    bool enabled;
};

// Null while the device is not started.
SimPwmState* state_of(Device* device) {
    return static_cast<SimPwmState*>(device_get_driver_data(device));
}

// Runs `access` on the state under its lock; ERROR_INVALID_STATE when the
// device is not started.
template <typename Access>
error_t with_state(Device* device, Access access) {
    SimPwmState* state = state_of(device);
    // The pointer is read before the lock is taken, and the lock lives inside the record, so a
    // call must not overlap stop_output, which frees both.
    if (state == nullptr) return ERROR_INVALID_STATE;
    MutexGuard guard(state->mutex);
    return access(*state);
}

error_t set_period(Device* device, uint32_t period) {
    if (period == 0) return ERROR_INVALID_ARGUMENT;
    return with_state(device, [period](SimPwmState& state) {
        state.period = period;
        // Keeps the duty within the new period: with period 1000 and duty 800, a period of 500
        // makes the duty 500. A later rise back to 1000 leaves it at 500.
        state.duty = std::min(state.duty, period);
        return ERROR_NONE;
    });
}

error_t get_period(Device* device, uint32_t* period) {
    // The caller's variable is written only when the device is started; on ERROR_INVALID_STATE it
    // keeps its old value.
    return with_state(device, [period](SimPwmState& state) {
        *period = state.period;
        return ERROR_NONE;
    });
}

error_t set_duty(Device* device, uint32_t duty) {
    return with_state(device, [duty](SimPwmState& state) {
        // Compared under the lock, so the period cannot change between the check and the store. At
        // period 1000 a duty of 1000 passes, while 1001 is refused and the earlier duty stays.
        if (duty > state.period) return ERROR_INVALID_ARGUMENT;
        state.duty = duty;
        return ERROR_NONE;
    });
}

error_t get_duty(Device* device, uint32_t* duty) {
    return with_state(device, [duty](SimPwmState& state) {
        *duty = state.duty;
        return ERROR_NONE;
    });
}

error_t set_inverted(Device* device, bool inverted) {
    return with_state(device, [inverted](SimPwmState& state) {
        state.inverted = inverted;
        return ERROR_NONE;
    });
}

error_t is_inverted(Device* device, bool* inverted) {
    return with_state(device, [inverted](SimPwmState& state) {
        *inverted = state.inverted;
        return ERROR_NONE;
    });
}

error_t enable(Device* device) {
    return with_state(device, [](SimPwmState& state) {
        // Only the flag changes: period, duty and polarity survive a disable and enable, and
        // enabling twice gives ERROR_NONE both times.
        state.enabled = true;
        return ERROR_NONE;
    });
}

error_t disable(Device* device) {
    return with_state(device, [](SimPwmState& state) {
        state.enabled = false;
        return ERROR_NONE;
    });
}

error_t is_enabled(Device* device, bool* enabled) {
    return with_state(device, [enabled](SimPwmState& state) {
        *enabled = state.enabled;
        return ERROR_NONE;
    });
}

const PwmApi SIM_PWM_API = {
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

error_t start_output(Device* device) {
    const auto* config = static_cast<const SimPwmConfig*>(device->config);
    const uint32_t period = config != nullptr ? config->period : SIM_PWM_DEFAULT_PERIOD;
    // Tested before anything is allocated, so this exit has nothing to release.
    if (period == 0) return ERROR_INVALID_ARGUMENT;
    // The empty braces zero the record, which gives duty 0, not inverted and disabled.
    auto* state = new (std::nothrow) SimPwmState {};
    if (state == nullptr) return ERROR_OUT_OF_MEMORY;
    mutex_construct(&state->mutex);
    // A null handle means the mutex could not be made. The record is not yet attached to the
    // device, so deleting it is all the cleanup needed.
    if (state->mutex.handle == nullptr) {
        delete state;
        return ERROR_OUT_OF_MEMORY;
    }
    state->period = period;
    // Attached last, once period and mutex are ready, because from here on with_state finds the
    // record and uses it.
    device_set_driver_data(device, state);
    return ERROR_NONE;
}

error_t stop_output(Device* device) {
    SimPwmState* state = state_of(device);
    // Detached before it is freed, so that later calls find null and give ERROR_INVALID_STATE
    // instead of reaching freed memory.
    device_set_driver_data(device, nullptr);
    if (state != nullptr) {
        mutex_destruct(&state->mutex);
        delete state;
    }
    return ERROR_NONE;
}

const char* const COMPATIBLE[] = {"posix,sim-pwm", nullptr};

} // namespace

extern "C" {

Driver sim_pwm_driver = {
    .name = "sim_pwm",
    .compatible = COMPATIBLE,
    .start_device = start_output,
    .stop_device = stop_output,
    .api = &SIM_PWM_API,
    .device_type = &PWM_TYPE,
    .owner = &platform_posix_sim_module,
    .internal = nullptr,
};

} // extern "C"
