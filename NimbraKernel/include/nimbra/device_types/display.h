/*
 * Displays: panel control, drawing and frame buffers. The table starts with a
 * capability mask; the public functions forward to the table of the driver
 * bound to the device. Colour formats and capability bits are the driver's.
 */
#ifndef NIMBRA_DEVICE_TYPES_DISPLAY_H
#define NIMBRA_DEVICE_TYPES_DISPLAY_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType DISPLAY_TYPE;

typedef struct DisplayApi {
    /* Capabilities the panel has, answered by display_has_capability when that entry is null. */
    uint32_t capabilities;
    error_t (*reset)(Device* device);
    error_t (*init)(Device* device);
    error_t (*draw_bitmap)(Device* device, int32_t x_start, int32_t y_start, int32_t x_end, int32_t y_end,
                           const void* color_data);
    error_t (*mirror)(Device* device, bool mirror_x, bool mirror_y);
    error_t (*swap_xy)(Device* device, bool swap);
    bool (*get_swap_xy)(Device* device);
    bool (*get_mirror_x)(Device* device);
    bool (*get_mirror_y)(Device* device);
    error_t (*set_gap)(Device* device, int32_t x, int32_t y);
    /* Optional. */
    int32_t (*get_gap_x)(Device* device);
    /* Optional. */
    int32_t (*get_gap_y)(Device* device);
    error_t (*invert_color)(Device* device, bool invert);
    error_t (*disp_on_off)(Device* device, bool on);
    error_t (*disp_sleep)(Device* device, bool sleep);
    uint32_t (*get_color_format)(Device* device);
    uint32_t (*get_resolution_x)(Device* device);
    uint32_t (*get_resolution_y)(Device* device);
    void (*get_frame_buffer)(Device* device, uint8_t index, void** frame_buffer);
    uint8_t (*get_frame_buffer_count)(Device* device);
    /* Optional. */
    error_t (*get_backlight)(Device* device, Device** backlight);
    /* Optional. */
    bool (*has_capability)(Device* device, uint32_t capability);
} DisplayApi;

error_t display_reset(Device* device);
error_t display_init(Device* device);
/* Draws `color_data` into the area from (x_start, y_start) to (x_end, y_end), end exclusive. */
error_t display_draw_bitmap(Device* device, int32_t x_start, int32_t y_start, int32_t x_end, int32_t y_end,
                            const void* color_data);
error_t display_mirror(Device* device, bool mirror_x, bool mirror_y);
error_t display_swap_xy(Device* device, bool swap);
bool display_get_swap_xy(Device* device);
bool display_get_mirror_x(Device* device);
bool display_get_mirror_y(Device* device);
/* Offset of the visible area within the controller's memory, in pixels. */
error_t display_set_gap(Device* device, int32_t x, int32_t y);
/* 0 when the driver has no entry. */
int32_t display_get_gap_x(Device* device);
/* 0 when the driver has no entry. */
int32_t display_get_gap_y(Device* device);
error_t display_invert_color(Device* device, bool invert);
error_t display_disp_on_off(Device* device, bool on);
error_t display_disp_sleep(Device* device, bool sleep);
uint32_t display_get_color_format(Device* device);
uint32_t display_get_resolution_x(Device* device);
uint32_t display_get_resolution_y(Device* device);
/* Stores frame buffer number `index` in *frame_buffer. */
void display_get_frame_buffer(Device* device, uint8_t index, void** frame_buffer);
uint8_t display_get_frame_buffer_count(Device* device);
/* Stores the panel's backlight device; ERROR_NOT_SUPPORTED when the driver has no entry. */
error_t display_get_backlight(Device* device, Device** backlight);
/*
 * Whether the panel has every bit of `capability`: the driver's entry when it
 * has one, otherwise the table's `capabilities` mask (0 is always true).
 */
bool display_has_capability(Device* device, uint32_t capability);

#ifdef __cplusplus
}
#endif

#endif
