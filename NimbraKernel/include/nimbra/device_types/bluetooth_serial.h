/*
 * Bluetooth serial profile: a byte stream to a connected peer. The public
 * functions forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_BLUETOOTH_SERIAL_H
#define NIMBRA_DEVICE_TYPES_BLUETOOTH_SERIAL_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType BLUETOOTH_SERIAL_TYPE;

typedef struct BluetoothSerialApi {
    error_t (*start)(Device* device);
    error_t (*stop)(Device* device);
    error_t (*write)(Device* device, const uint8_t* data, size_t length, size_t* bytes_written);
    error_t (*read)(Device* device, uint8_t* data, size_t length, size_t* bytes_read);
    bool (*is_connected)(Device* device);
} BluetoothSerialApi;

/* The first started device of the type; null when there is none. No reference is taken. */
Device* bluetooth_serial_get_device(void);

error_t bluetooth_serial_start(Device* device);
error_t bluetooth_serial_stop(Device* device);
/* Writes up to `length` bytes; *bytes_written tells how many were taken. */
error_t bluetooth_serial_write(Device* device, const uint8_t* data, size_t length, size_t* bytes_written);
/* Reads up to `length` received bytes; *bytes_read tells how many. */
error_t bluetooth_serial_read(Device* device, uint8_t* data, size_t length, size_t* bytes_read);
bool bluetooth_serial_is_connected(Device* device);

#ifdef __cplusplus
}
#endif

#endif
