/*
 * Bluetooth MIDI profile. The public functions forward to the table of the
 * driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_BLUETOOTH_MIDI_H
#define NIMBRA_DEVICE_TYPES_BLUETOOTH_MIDI_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType BLUETOOTH_MIDI_TYPE;

typedef struct BluetoothMidiApi {
    error_t (*start)(Device* device);
    error_t (*stop)(Device* device);
    error_t (*send)(Device* device, const uint8_t* data, size_t length);
    bool (*is_connected)(Device* device);
} BluetoothMidiApi;

/* The first started device of the type; null when there is none. No reference is taken. */
Device* bluetooth_midi_get_device(void);

error_t bluetooth_midi_start(Device* device);
error_t bluetooth_midi_stop(Device* device);
/* Sends MIDI message bytes. */
error_t bluetooth_midi_send(Device* device, const uint8_t* data, size_t length);
bool bluetooth_midi_is_connected(Device* device);

#ifdef __cplusplus
}
#endif

#endif
