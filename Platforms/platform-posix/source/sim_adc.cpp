// Simulated ADC controller: the readings of its channels in memory, kept as
// the device's driver data under one lock.
#include "sim_adc.h"

#include "platform_posix_sim_module.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device_types/adc_controller.h"

#include <new>

namespace {

using nimbra::MutexGuard;

struct SimAdcState {
    Mutex mutex;
    // Guarded by `mutex` once the controller is started; each entry stays within 0 to
    // SIM_ADC_MAX_RAW because both writers check first.
    int32_t raw[SIM_ADC_CHANNEL_COUNT];
};

// Both ends count as valid: 0 and 4095 pass, -1 and 4096 do not.
bool is_valid_reading(int32_t raw) {
    return raw >= 0 && raw <= SIM_ADC_MAX_RAW;
}

// Null while the controller is not started.
SimAdcState* state_of(Device* device) {
    return static_cast<SimAdcState*>(device_get_driver_data(device));
}

error_t read_raw(Device* device, uint8_t channel, int32_t* raw, TickType_t /*timeout*/) {
    SimAdcState* state = state_of(device);
    // Tested before the arguments, so a stopped controller reports its state even when the channel
    // is also wrong.
    if (state == nullptr) return ERROR_INVALID_STATE;
    if (channel >= SIM_ADC_CHANNEL_COUNT || raw == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(state->mutex);
    *raw = state->raw[channel];
    return ERROR_NONE;
}

const AdcControllerApi SIM_ADC_API = {.read_raw = read_raw};

error_t start_controller(Device* device) {
    const auto* config = static_cast<const SimAdcConfig*>(device->config);
    if (config != nullptr) {
        // The whole configuration is checked before anything is allocated, so a refusal has
        // nothing to undo.
        for (int32_t raw : config->raw) {
            if (!is_valid_reading(raw)) return ERROR_INVALID_ARGUMENT;
        }
    }
    // The empty braces zero the readings, which is what the channels return when there is no
    // configuration.
    auto* state = new (std::nothrow) SimAdcState {};
    if (state == nullptr) return ERROR_OUT_OF_MEMORY;
    mutex_construct(&state->mutex);
    // A null handle means the mutex was not created, so the state is deleted without destructing
    // it.
    if (state->mutex.handle == nullptr) {
        delete state;
        return ERROR_OUT_OF_MEMORY;
    }
    if (config != nullptr) {
        for (int channel = 0; channel < SIM_ADC_CHANNEL_COUNT; channel++) state->raw[channel] = config->raw[channel];
    }
    // Published last: other calls find either null or a complete state with its lock and readings
    // in place.
    device_set_driver_data(device, state);
    return ERROR_NONE;
}

error_t stop_controller(Device* device) {
    SimAdcState* state = state_of(device);
    // Cleared before the state is freed, so a later call gets null rather than a dangling pointer.
    device_set_driver_data(device, nullptr);
    if (state != nullptr) {
        mutex_destruct(&state->mutex);
        delete state;
    }
    return ERROR_NONE;
}

const char* const COMPATIBLE[] = {"posix,sim-adc", nullptr};

} // namespace

extern "C" {

Driver sim_adc_driver = {
    .name = "sim_adc",
    .compatible = COMPATIBLE,
    .start_device = start_controller,
    .stop_device = stop_controller,
    .api = &SIM_ADC_API,
    .device_type = &ADC_CONTROLLER_TYPE,
    .owner = &platform_posix_sim_module,
    .internal = nullptr,
};

error_t sim_adc_set_raw(Device* controller, uint8_t channel, int32_t raw) {
    // The driver is compared before the driver data is cast, since another driver's data would
    // have a different layout.
    if (!device_is_constructed(controller) || device_get_driver(controller) != &sim_adc_driver) {
        return ERROR_INVALID_STATE;
    }
    SimAdcState* state = state_of(controller);
    if (state == nullptr) return ERROR_INVALID_STATE;
    if (channel >= SIM_ADC_CHANNEL_COUNT || !is_valid_reading(raw)) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(state->mutex);
    state->raw[channel] = raw;
    return ERROR_NONE;
}

} // extern "C"
