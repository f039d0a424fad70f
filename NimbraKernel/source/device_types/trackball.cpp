// Trackballs: the type object and the forwarding functions.
#include "nimbra/device_types/trackball.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Public entry points for trackball devices: movement and button state are read by separate calls,
// each forwarded through device_entry to the driver's TrackballApi. Results come back through
// pointers, so the return value is free to carry the status.
const DeviceType TRACKBALL_TYPE = {"trackball"};

error_t trackball_read_delta(Device* device, int32_t* delta_x, int32_t* delta_y) {
    return device_entry(device, &TrackballApi::read_delta, TRACKBALL_TYPE, __func__)(device, delta_x, delta_y);
}

error_t trackball_get_button_pressed(Device* device, bool* pressed) {
    return device_entry(device, &TrackballApi::get_button_pressed, TRACKBALL_TYPE, __func__)(device, pressed);
}

} // extern "C"
