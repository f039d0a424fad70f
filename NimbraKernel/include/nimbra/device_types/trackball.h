/*
 * Trackballs: movement since the last read and the button. The public
 * functions forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_TRACKBALL_H
#define NIMBRA_DEVICE_TYPES_TRACKBALL_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType TRACKBALL_TYPE;

typedef struct TrackballApi {
    error_t (*read_delta)(Device* device, int32_t* delta_x, int32_t* delta_y);
    error_t (*get_button_pressed)(Device* device, bool* pressed);
} TrackballApi;

/* Stores the movement since the previous read, in steps. */
error_t trackball_read_delta(Device* device, int32_t* delta_x, int32_t* delta_y);
error_t trackball_get_button_pressed(Device* device, bool* pressed);

#ifdef __cplusplus
}
#endif

#endif
