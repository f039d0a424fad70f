// LoRa radios: the type object, the find-first function and the forwarding
// functions.
#include "nimbra/device_types/lora.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_entry;

extern "C" {

// Finds a LoRa radio in the registry and forwards state, modulation, parameter, transmit and
// callback calls to its driver's LoraApi table. Every entry is called without a null test, so a
// driver must fill in the whole table. Modulation and parameter numbers travel as plain integers
// and are judged by the driver alone. Callback lists are not kept here either.
const DeviceType LORA_TYPE = {"lora"};

// Readiness is not asked about, so a stopped radio added first is returned even if a started one
// follows it. Null means that none is registered, which must be tested before forwarding.
Device* lora_find_first_registered_device(void) {
    return nimbra::find_first_registered(&LORA_TYPE);
}

error_t lora_get_radio_state(Device* device, LoraRadioState* state) {
    return device_entry(device, &LoraApi::get_radio_state, LORA_TYPE, __func__)(device, state);
}

error_t lora_set_enabled(Device* device, bool enabled) {
    return device_entry(device, &LoraApi::set_enabled, LORA_TYPE, __func__)(device, enabled);
}

error_t lora_set_modulation(Device* device, int32_t modulation) {
    return device_entry(device, &LoraApi::set_modulation, LORA_TYPE, __func__)(device, modulation);
}

error_t lora_get_modulation(Device* device, int32_t* modulation) {
    return device_entry(device, &LoraApi::get_modulation, LORA_TYPE, __func__)(device, modulation);
}

bool lora_can_transmit(Device* device, int32_t modulation) {
    return device_entry(device, &LoraApi::can_transmit, LORA_TYPE, __func__)(device, modulation);
}

bool lora_can_receive(Device* device, int32_t modulation) {
    return device_entry(device, &LoraApi::can_receive, LORA_TYPE, __func__)(device, modulation);
}

error_t lora_set_parameter(Device* device, int32_t parameter, int32_t value) {
    return device_entry(device, &LoraApi::set_parameter, LORA_TYPE, __func__)(device, parameter, value);
}

error_t lora_get_parameter(Device* device, int32_t parameter, int32_t* value) {
    return device_entry(device, &LoraApi::get_parameter, LORA_TYPE, __func__)(device, parameter, value);
}

error_t lora_transmit(Device* device, const uint8_t* data, size_t length, TickType_t timeout) {
    return device_entry(device, &LoraApi::transmit, LORA_TYPE, __func__)(device, data, length, timeout);
}

error_t lora_add_rx_callback(Device* device, void* context, LoraRxCallback callback) {
    return device_entry(device, &LoraApi::add_rx_callback, LORA_TYPE, __func__)(device, context, callback);
}

error_t lora_remove_rx_callback(Device* device, LoraRxCallback callback) {
    return device_entry(device, &LoraApi::remove_rx_callback, LORA_TYPE, __func__)(device, callback);
}

error_t lora_add_state_callback(Device* device, void* context, LoraStateCallback callback) {
    return device_entry(device, &LoraApi::add_state_callback, LORA_TYPE, __func__)(device, context, callback);
}

error_t lora_remove_state_callback(Device* device, LoraStateCallback callback) {
    return device_entry(device, &LoraApi::remove_state_callback, LORA_TYPE, __func__)(device, callback);
}

error_t lora_add_tx_callback(Device* device, void* context, LoraTxCallback callback) {
    return device_entry(device, &LoraApi::add_tx_callback, LORA_TYPE, __func__)(device, context, callback);
}

error_t lora_remove_tx_callback(Device* device, LoraTxCallback callback) {
    return device_entry(device, &LoraApi::remove_tx_callback, LORA_TYPE, __func__)(device, callback);
}

} // extern "C"
