/*
 * USB host MIDI: packets of an attached MIDI device delivered to one
 * callback. The public functions forward to the table of the driver bound to
 * the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_USB_HOST_MIDI_H
#define NIMBRA_DEVICE_TYPES_USB_HOST_MIDI_H

#include "nimbra/device.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType USB_HOST_MIDI_TYPE;

typedef void (*UsbMidiCallback)(Device* device, void* context, const uint8_t* packet, size_t length);

typedef struct UsbHostMidiApi {
    void (*set_callback)(Device* device, void* context, UsbMidiCallback callback);
    bool (*is_connected)(Device* device);
} UsbHostMidiApi;

/* Replaces the packet callback (null clears it); `context` is handed back unchanged. */
void usb_midi_set_callback(Device* device, void* context, UsbMidiCallback callback);
bool usb_midi_is_connected(Device* device);

#ifdef __cplusplus
}
#endif

#endif
