/*
 * Bluetooth radios: radio state, scanning, pairing, connections, the device
 * name and events to registered callbacks. Radio states and profile numbers
 * are the driver's. The public functions forward to the table of the driver
 * bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_BLUETOOTH_H
#define NIMBRA_DEVICE_TYPES_BLUETOOTH_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType BLUETOOTH_TYPE;

typedef int32_t BluetoothRadioState;

/* A peer's device address. */
typedef struct BluetoothAddress {
    uint8_t bytes[6];
} BluetoothAddress;

#define BLUETOOTH_EVENT_SIZE 264

/* An event record of 264 bytes; `type` and the layout of `data` are the driver's. */
typedef struct BluetoothEvent {
    int32_t type;
    uint8_t data[BLUETOOTH_EVENT_SIZE - sizeof(int32_t)];
} BluetoothEvent;

/* Called by the driver with the device that raised the event and the context given at registration. */
typedef void (*BluetoothEventCallback)(Device* device, void* context, const BluetoothEvent* event);

typedef struct BluetoothApi {
    error_t (*get_radio_state)(Device* device, BluetoothRadioState* state);
    error_t (*set_radio_enabled)(Device* device, bool enabled);
    error_t (*scan_start)(Device* device);
    error_t (*scan_stop)(Device* device);
    bool (*is_scanning)(Device* device);
    error_t (*pair)(Device* device, const BluetoothAddress* peer);
    error_t (*unpair)(Device* device, const BluetoothAddress* peer);
    error_t (*get_paired_peers)(Device* device, BluetoothAddress* peers, size_t* count);
    error_t (*connect)(Device* device, const BluetoothAddress* peer, int32_t profile);
    error_t (*disconnect)(Device* device, const BluetoothAddress* peer, int32_t profile);
    error_t (*add_event_callback)(Device* device, void* context, BluetoothEventCallback callback);
    error_t (*remove_event_callback)(Device* device, BluetoothEventCallback callback);
    error_t (*set_device_name)(Device* device, const char* name);
    error_t (*get_device_name)(Device* device, char* name, size_t name_size);
    void (*set_hid_host_active)(Device* device, bool active);
    void (*fire_event)(Device* device, BluetoothEvent event);
} BluetoothApi;

/* The first started Bluetooth device in the registry; null when there is none. No reference is taken. */
Device* bluetooth_find_first_ready_device(void);

error_t bluetooth_get_radio_state(Device* device, BluetoothRadioState* state);
error_t bluetooth_set_radio_enabled(Device* device, bool enabled);
error_t bluetooth_scan_start(Device* device);
error_t bluetooth_scan_stop(Device* device);
bool bluetooth_is_scanning(Device* device);
error_t bluetooth_pair(Device* device, const BluetoothAddress* peer);
error_t bluetooth_unpair(Device* device, const BluetoothAddress* peer);
/* *count is the capacity of `peers` on entry and the number written on return. */
error_t bluetooth_get_paired_peers(Device* device, BluetoothAddress* peers, size_t* count);
error_t bluetooth_connect(Device* device, const BluetoothAddress* peer, int32_t profile);
error_t bluetooth_disconnect(Device* device, const BluetoothAddress* peer, int32_t profile);
/* Registers `callback`; `context` is handed back unchanged with each event. */
error_t bluetooth_add_event_callback(Device* device, void* context, BluetoothEventCallback callback);
error_t bluetooth_remove_event_callback(Device* device, BluetoothEventCallback callback);
error_t bluetooth_set_device_name(Device* device, const char* name);
/* Copies the NUL-terminated name into `name`, a buffer of `name_size` bytes. */
error_t bluetooth_get_device_name(Device* device, char* name, size_t name_size);
void bluetooth_set_hid_host_active(Device* device, bool active);
/* Hands the driver a copy of the whole event record. */
void bluetooth_fire_event(Device* device, BluetoothEvent event);

#ifdef __cplusplus
}
#endif

#endif
