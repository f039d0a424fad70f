// Grove ports: the type object and the forwarding functions.
#include "nimbra/device_types/grove.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

const DeviceType GROVE_TYPE = {"grove"};

error_t grove_set_mode(Device* device, int32_t mode) {
    return device_api<GroveApi>(device)->set_mode(device, mode);
}

error_t grove_get_mode(Device* device, int32_t* mode) {
    return device_api<GroveApi>(device)->get_mode(device, mode);
}

} // extern "C"
