/*
 * Bluetooth HID device profile: the system acting as a keyboard, mouse or
 * gamepad towards a host. Reports are HID report bytes; the start mode is the
 * driver's. The public functions forward to the table of the driver bound to
 * the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_BLUETOOTH_HID_DEVICE_H
#define NIMBRA_DEVICE_TYPES_BLUETOOTH_HID_DEVICE_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType BLUETOOTH_HID_DEVICE_TYPE;

typedef struct BluetoothHidDeviceApi {
    error_t (*start)(Device* device, int32_t mode);
    error_t (*stop)(Device* device);
    error_t (*send_key)(Device* device, uint8_t modifiers, uint8_t keycode);
    error_t (*send_keyboard)(Device* device, const uint8_t* report, size_t length);
    error_t (*send_consumer)(Device* device, const uint8_t* report, size_t length);
    error_t (*send_mouse)(Device* device, const uint8_t* report, size_t length);
    error_t (*send_gamepad)(Device* device, const uint8_t* report, size_t length);
    bool (*is_connected)(Device* device);
} BluetoothHidDeviceApi;

/* The first started device of the type; null when there is none. No reference is taken. */
Device* bluetooth_hid_device_get_device(void);

error_t bluetooth_hid_device_start(Device* device, int32_t mode);
error_t bluetooth_hid_device_stop(Device* device);
/* Sends one key press with its modifier bits. */
error_t bluetooth_hid_device_send_key(Device* device, uint8_t modifiers, uint8_t keycode);
error_t bluetooth_hid_device_send_keyboard(Device* device, const uint8_t* report, size_t length);
error_t bluetooth_hid_device_send_consumer(Device* device, const uint8_t* report, size_t length);
error_t bluetooth_hid_device_send_mouse(Device* device, const uint8_t* report, size_t length);
error_t bluetooth_hid_device_send_gamepad(Device* device, const uint8_t* report, size_t length);
bool bluetooth_hid_device_is_connected(Device* device);

#ifdef __cplusplus
}
#endif

#endif
