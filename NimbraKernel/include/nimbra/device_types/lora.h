/*
 * LoRa radios: enable, modulation and its parameters, transmission and
 * callbacks for received packets, radio state changes and finished
 * transmissions. Radio states, modulations and parameter ids are the
 * driver's. The public functions forward to the table of the driver bound to
 * the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_LORA_H
#define NIMBRA_DEVICE_TYPES_LORA_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType LORA_TYPE;

typedef int32_t LoraRadioState;

/* A received packet. */
typedef void (*LoraRxCallback)(Device* device, void* context, const uint8_t* data, size_t length);
/* The radio changed state. */
typedef void (*LoraStateCallback)(Device* device, void* context, LoraRadioState state);
/* A transmission finished with `result`. */
typedef void (*LoraTxCallback)(Device* device, void* context, error_t result);

typedef struct LoraApi {
    error_t (*get_radio_state)(Device* device, LoraRadioState* state);
    error_t (*set_enabled)(Device* device, bool enabled);
    error_t (*set_modulation)(Device* device, int32_t modulation);
    error_t (*get_modulation)(Device* device, int32_t* modulation);
    bool (*can_transmit)(Device* device, int32_t modulation);
    bool (*can_receive)(Device* device, int32_t modulation);
    error_t (*set_parameter)(Device* device, int32_t parameter, int32_t value);
    error_t (*get_parameter)(Device* device, int32_t parameter, int32_t* value);
    error_t (*transmit)(Device* device, const uint8_t* data, size_t length, TickType_t timeout);
    error_t (*add_rx_callback)(Device* device, void* context, LoraRxCallback callback);
    error_t (*remove_rx_callback)(Device* device, LoraRxCallback callback);
    error_t (*add_state_callback)(Device* device, void* context, LoraStateCallback callback);
    error_t (*remove_state_callback)(Device* device, LoraStateCallback callback);
    error_t (*add_tx_callback)(Device* device, void* context, LoraTxCallback callback);
    error_t (*remove_tx_callback)(Device* device, LoraTxCallback callback);
} LoraApi;

/* The first LoRa device in the registry, started or not; null when there is none. No reference is taken. */
Device* lora_find_first_registered_device(void);

error_t lora_get_radio_state(Device* device, LoraRadioState* state);
error_t lora_set_enabled(Device* device, bool enabled);
error_t lora_set_modulation(Device* device, int32_t modulation);
error_t lora_get_modulation(Device* device, int32_t* modulation);
bool lora_can_transmit(Device* device, int32_t modulation);
bool lora_can_receive(Device* device, int32_t modulation);
error_t lora_set_parameter(Device* device, int32_t parameter, int32_t value);
error_t lora_get_parameter(Device* device, int32_t parameter, int32_t* value);
/* Queues one packet, waiting at most `timeout` ticks for room; the tx callbacks hear how it ended. */
error_t lora_transmit(Device* device, const uint8_t* data, size_t length, TickType_t timeout);
/* The add functions register `callback`; `context` is handed back unchanged. */
error_t lora_add_rx_callback(Device* device, void* context, LoraRxCallback callback);
error_t lora_remove_rx_callback(Device* device, LoraRxCallback callback);
error_t lora_add_state_callback(Device* device, void* context, LoraStateCallback callback);
error_t lora_remove_state_callback(Device* device, LoraStateCallback callback);
error_t lora_add_tx_callback(Device* device, void* context, LoraTxCallback callback);
error_t lora_remove_tx_callback(Device* device, LoraTxCallback callback);

#ifdef __cplusplus
}
#endif

#endif
