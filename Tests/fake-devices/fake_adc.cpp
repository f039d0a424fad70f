/*
 * Answers ADC reads from the record behind the device's `config`, which the test changes and
 * inspects directly. That record is complete before the device starts, so the driver has no start
 * or stop function.
 */
#include "fake_adc.h"

#include "nimbra/device_types/adc_controller.h"

namespace nimbra::test {

namespace {

error_t read_raw(Device* device, uint8_t channel, int32_t* raw, TickType_t timeout) {
    auto& state = *static_cast<FakeAdcState*>(const_cast<void*>(device->config));
    // Counted before the failure check, so refused reads count too and leave `*raw` untouched.
    state.read_calls++;
    state.last_channel = channel;
    state.last_timeout = timeout;
    if (state.read_result != ERROR_NONE) return state.read_result;
    *raw = state.raw;
    return ERROR_NONE;
}

const AdcControllerApi FAKE_ADC_API = {.read_raw = read_raw};

const char* const COMPATIBLE[] = {FAKE_ADC_COMPATIBLE, nullptr};

} // namespace

Driver fake_adc_driver = {
    .name = "fake_adc",
    .compatible = COMPATIBLE,
    .start_device = nullptr,
    .stop_device = nullptr,
    .api = &FAKE_ADC_API,
    .device_type = &ADC_CONTROLLER_TYPE,
    .owner = &fake_devices_module,
    .internal = nullptr,
};

} // namespace nimbra::test
