/*
 * Pointers: touch panels and similar. pointer_read_data fetches the
 * controller's current report, which pointer_get_touched_points then hands
 * out. The public functions forward to the table of the driver bound to the
 * device.
 */
#ifndef NIMBRA_DEVICE_TYPES_POINTER_H
#define NIMBRA_DEVICE_TYPES_POINTER_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType POINTER_TYPE;

typedef struct PointerApi {
    /* Optional. */
    error_t (*enter_sleep)(Device* device);
    /* Optional. */
    error_t (*exit_sleep)(Device* device);
    error_t (*read_data)(Device* device, TickType_t timeout);
    error_t (*get_touched_points)(Device* device, uint16_t* x, uint16_t* y, uint16_t* strength, uint8_t* point_count,
                                  uint8_t max_point_count);
    error_t (*set_swap_xy)(Device* device, bool swap);
    error_t (*get_swap_xy)(Device* device, bool* swap);
    error_t (*set_mirror_x)(Device* device, bool mirror);
    error_t (*get_mirror_x)(Device* device, bool* mirror);
    error_t (*set_mirror_y)(Device* device, bool mirror);
    error_t (*get_mirror_y)(Device* device, bool* mirror);
} PointerApi;

/* ERROR_NOT_SUPPORTED when the driver has no entry. */
error_t pointer_enter_sleep(Device* device);
/* ERROR_NOT_SUPPORTED when the driver has no entry. */
error_t pointer_exit_sleep(Device* device);
/* Reads the controller's current report, waiting at most `timeout` ticks for the bus. */
error_t pointer_read_data(Device* device, TickType_t timeout);
/*
 * Copies up to `max_point_count` points of the last report into the arrays
 * `x`, `y` and `strength` and stores how many in
 * *point_count.
 */
error_t pointer_get_touched_points(Device* device, uint16_t* x, uint16_t* y, uint16_t* strength, uint8_t* point_count,
                                   uint8_t max_point_count);
error_t pointer_set_swap_xy(Device* device, bool swap);
error_t pointer_get_swap_xy(Device* device, bool* swap);
error_t pointer_set_mirror_x(Device* device, bool mirror);
error_t pointer_get_mirror_x(Device* device, bool* mirror);
error_t pointer_set_mirror_y(Device* device, bool mirror);
error_t pointer_get_mirror_y(Device* device, bool* mirror);

#ifdef __cplusplus
}
#endif

#endif
