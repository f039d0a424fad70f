// Trackballs: the type object and the forwarding functions.
#include "nimbra/device_types/trackball.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes movement and button queries to the TrackballApi table of the device, with no filtering or
// summing here.
const DeviceType TRACKBALL_TYPE = {"trackball"};

// Both deltas are signed; they mean something only after ERROR_NONE.
error_t trackball_read_delta(Device* device, int32_t* delta_x, int32_t* delta_y) {
    return device_api<TrackballApi>(device)->read_delta(device, delta_x, delta_y);
}

error_t trackball_get_button_pressed(Device* device, bool* pressed) {
    return device_api<TrackballApi>(device)->get_button_pressed(device, pressed);
}

} // extern "C"
