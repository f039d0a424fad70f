/*
 * Backlights: brightness control. The public functions forward to the table
 * of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_BACKLIGHT_H
#define NIMBRA_DEVICE_TYPES_BACKLIGHT_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType BACKLIGHT_TYPE;

typedef struct BacklightApi {
    error_t (*set_brightness)(Device* device, uint8_t brightness);
    error_t (*set_brightness_default)(Device* device);
    error_t (*get_brightness)(Device* device, uint8_t* brightness);
    uint8_t (*get_min_brightness)(Device* device);
    uint8_t (*get_max_brightness)(Device* device);
} BacklightApi;

/* Sets the brightness, between the minimum and maximum the driver reports. */
error_t backlight_set_brightness(Device* device, uint8_t brightness);
/* Sets the driver's configured default brightness. */
error_t backlight_set_brightness_default(Device* device);
error_t backlight_get_brightness(Device* device, uint8_t* brightness);
uint8_t backlight_get_min_brightness(Device* device);
uint8_t backlight_get_max_brightness(Device* device);

#ifdef __cplusplus
}
#endif

#endif
