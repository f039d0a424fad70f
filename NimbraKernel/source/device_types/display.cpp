// Displays: the type object and the forwarding functions.
#include "nimbra/device_types/display.h"

#include "device_types/device_api.h"

using nimbra::device_api;
using nimbra::device_entry;

extern "C" {

// Sends drawing, orientation, power and query calls to the DisplayApi table of the device's
// driver. Most entries are called without a test and so must be filled in by every display driver.
// The gap getters, the backlight lookup and the capability query instead accept a null entry and
// answer with a default, an error or the table's own capability mask. No state is kept here, so
// orientation and gap are read back from the driver.
const DeviceType DISPLAY_TYPE = {"display"};

error_t display_reset(Device* device) {
    return device_entry(device, &DisplayApi::reset, DISPLAY_TYPE, __func__)(device);
}

error_t display_init(Device* device) {
    return device_entry(device, &DisplayApi::init, DISPLAY_TYPE, __func__)(device);
}

error_t display_draw_bitmap(Device* device, int32_t x_start, int32_t y_start, int32_t x_end, int32_t y_end,
                            const void* color_data) {
    const auto entry = device_entry(device, &DisplayApi::draw_bitmap, DISPLAY_TYPE, __func__);
    return entry(device, x_start, y_start, x_end, y_end, color_data);
}

error_t display_mirror(Device* device, bool mirror_x, bool mirror_y) {
    return device_entry(device, &DisplayApi::mirror, DISPLAY_TYPE, __func__)(device, mirror_x, mirror_y);
}

error_t display_swap_xy(Device* device, bool swap) {
    return device_entry(device, &DisplayApi::swap_xy, DISPLAY_TYPE, __func__)(device, swap);
}

bool display_get_swap_xy(Device* device) {
    return device_entry(device, &DisplayApi::get_swap_xy, DISPLAY_TYPE, __func__)(device);
}

bool display_get_mirror_x(Device* device) {
    return device_entry(device, &DisplayApi::get_mirror_x, DISPLAY_TYPE, __func__)(device);
}

bool display_get_mirror_y(Device* device) {
    return device_entry(device, &DisplayApi::get_mirror_y, DISPLAY_TYPE, __func__)(device);
}

error_t display_set_gap(Device* device, int32_t x, int32_t y) {
    return device_entry(device, &DisplayApi::set_gap, DISPLAY_TYPE, __func__)(device, x, y);
}

int32_t display_get_gap_x(Device* device) {
    const DisplayApi* api = device_api<DisplayApi>(device, DISPLAY_TYPE, __func__);
    if (api->get_gap_x == nullptr) return 0;
    return api->get_gap_x(device);
}

int32_t display_get_gap_y(Device* device) {
    const DisplayApi* api = device_api<DisplayApi>(device, DISPLAY_TYPE, __func__);
    if (api->get_gap_y == nullptr) return 0;
    return api->get_gap_y(device);
}

error_t display_invert_color(Device* device, bool invert) {
    return device_entry(device, &DisplayApi::invert_color, DISPLAY_TYPE, __func__)(device, invert);
}

error_t display_disp_on_off(Device* device, bool on) {
    return device_entry(device, &DisplayApi::disp_on_off, DISPLAY_TYPE, __func__)(device, on);
}

error_t display_disp_sleep(Device* device, bool sleep) {
    return device_entry(device, &DisplayApi::disp_sleep, DISPLAY_TYPE, __func__)(device, sleep);
}

uint32_t display_get_color_format(Device* device) {
    return device_entry(device, &DisplayApi::get_color_format, DISPLAY_TYPE, __func__)(device);
}

uint32_t display_get_resolution_x(Device* device) {
    return device_entry(device, &DisplayApi::get_resolution_x, DISPLAY_TYPE, __func__)(device);
}

uint32_t display_get_resolution_y(Device* device) {
    return device_entry(device, &DisplayApi::get_resolution_y, DISPLAY_TYPE, __func__)(device);
}

void display_get_frame_buffer(Device* device, uint8_t index, void** frame_buffer) {
    device_entry(device, &DisplayApi::get_frame_buffer, DISPLAY_TYPE, __func__)(device, index, frame_buffer);
}

uint8_t display_get_frame_buffer_count(Device* device) {
    return device_entry(device, &DisplayApi::get_frame_buffer_count, DISPLAY_TYPE, __func__)(device);
}

error_t display_get_backlight(Device* device, Device** backlight) {
    const DisplayApi* api = device_api<DisplayApi>(device, DISPLAY_TYPE, __func__);
    if (api->get_backlight == nullptr) return ERROR_NOT_SUPPORTED;
    return api->get_backlight(device, backlight);
}

bool display_has_capability(Device* device, uint32_t capability) {
    const DisplayApi* api = device_api<DisplayApi>(device, DISPLAY_TYPE, __func__);
    if (api->has_capability != nullptr) return api->has_capability(device, capability);
    return (api->capabilities & capability) == capability;
}

} // extern "C"
