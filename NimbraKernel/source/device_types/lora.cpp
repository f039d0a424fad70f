// LoRa radios: the type object, the find-first function and the forwarding
// functions.
#include "nimbra/device_types/lora.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_api;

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
    return device_api<LoraApi>(device)->get_radio_state(device, state);
}

error_t lora_set_enabled(Device* device, bool enabled) {
    return device_api<LoraApi>(device)->set_enabled(device, enabled);
}

error_t lora_set_modulation(Device* device, int32_t modulation) {
    return device_api<LoraApi>(device)->set_modulation(device, modulation);
}

error_t lora_get_modulation(Device* device, int32_t* modulation) {
    return device_api<LoraApi>(device)->get_modulation(device, modulation);
}

// Answers a plain yes or no, so there is no separate status for a modulation the driver does not
// know.
bool lora_can_transmit(Device* device, int32_t modulation) {
    return device_api<LoraApi>(device)->can_transmit(device, modulation);
}

bool lora_can_receive(Device* device, int32_t modulation) {
    return device_api<LoraApi>(device)->can_receive(device, modulation);
}

error_t lora_set_parameter(Device* device, int32_t parameter, int32_t value) {
    return device_api<LoraApi>(device)->set_parameter(device, parameter, value);
}

error_t lora_get_parameter(Device* device, int32_t parameter, int32_t* value) {
    return device_api<LoraApi>(device)->get_parameter(device, parameter, value);
}

// The length is not checked against a packet limit here, and the timeout is passed on rather than
// waited for at this level.
error_t lora_transmit(Device* device, const uint8_t* data, size_t length, TickType_t timeout) {
    return device_api<LoraApi>(device)->transmit(device, data, length, timeout);
}

error_t lora_add_rx_callback(Device* device, void* context, LoraRxCallback callback) {
    return device_api<LoraApi>(device)->add_rx_callback(device, context, callback);
}

// Removal is by function pointer alone; the context given on adding is not part of the request.
// The state and transmit callbacks follow the same pattern.
error_t lora_remove_rx_callback(Device* device, LoraRxCallback callback) {
    return device_api<LoraApi>(device)->remove_rx_callback(device, callback);
}

error_t lora_add_state_callback(Device* device, void* context, LoraStateCallback callback) {
    return device_api<LoraApi>(device)->add_state_callback(device, context, callback);
}

error_t lora_remove_state_callback(Device* device, LoraStateCallback callback) {
    return device_api<LoraApi>(device)->remove_state_callback(device, callback);
}

error_t lora_add_tx_callback(Device* device, void* context, LoraTxCallback callback) {
    return device_api<LoraApi>(device)->add_tx_callback(device, context, callback);
}

error_t lora_remove_tx_callback(Device* device, LoraTxCallback callback) {
    return device_api<LoraApi>(device)->remove_tx_callback(device, callback);
}

} // extern "C"
