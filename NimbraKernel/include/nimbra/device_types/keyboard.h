/*
 * Keyboards: keys read one at a time. Key codes are the driver's. The public
 * functions forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_KEYBOARD_H
#define NIMBRA_DEVICE_TYPES_KEYBOARD_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType KEYBOARD_TYPE;

typedef struct KeyboardApi {
    error_t (*read_key)(Device* device, uint32_t* key);
    /* Optional. */
    error_t (*get_backlight)(Device* device, Device** backlight);
} KeyboardApi;

/* Stores the next pending key in *key; the driver's status when none is pending. */
error_t keyboard_read_key(Device* device, uint32_t* key);
/* Stores the keyboard's backlight device; ERROR_NOT_SUPPORTED when the driver has no entry. */
error_t keyboard_get_backlight(Device* device, Device** backlight);

#ifdef __cplusplus
}
#endif

#endif
