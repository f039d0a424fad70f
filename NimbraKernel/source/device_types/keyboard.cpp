// Keyboards: the type object and the forwarding functions.
#include "nimbra/device_types/keyboard.h"

#include "device_types/device_api.h"

using nimbra::device_api;
using nimbra::device_entry;

extern "C" {

// Forwards key reads to the driver's KeyboardApi table. The backlight lookup is optional: a null
// entry gives ERROR_NOT_SUPPORTED and leaves the output pointer unwritten.
const DeviceType KEYBOARD_TYPE = {"keyboard"};

error_t keyboard_read_key(Device* device, uint32_t* key) {
    return device_entry(device, &KeyboardApi::read_key, KEYBOARD_TYPE, __func__)(device, key);
}

error_t keyboard_get_backlight(Device* device, Device** backlight) {
    const KeyboardApi* api = device_api<KeyboardApi>(device, KEYBOARD_TYPE, __func__);
    if (api->get_backlight == nullptr) return ERROR_NOT_SUPPORTED;
    return api->get_backlight(device, backlight);
}

} // extern "C"
