// Grove ports: the type object and the forwarding functions.
#include "nimbra/device_types/grove.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

const DeviceType GROVE_TYPE = {"grove"};

error_t grove_set_mode(Device* device, int32_t mode) {
    return device_entry(device, &GroveApi::set_mode, GROVE_TYPE, __func__)(device, mode);
}

error_t grove_get_mode(Device* device, int32_t* mode) {
    return device_entry(device, &GroveApi::get_mode, GROVE_TYPE, __func__)(device, mode);
}

} // extern "C"
