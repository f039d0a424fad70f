// Backlights: the type object and the forwarding functions.
#include "nimbra/device_types/backlight.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Each call goes through the function table of the device's driver and hands the driver's result
// back unchanged. No state is kept here and no brightness is compared with the minimum or maximum,
// so an out-of-range value reaches the driver as given.
const DeviceType BACKLIGHT_TYPE = {"backlight"};

error_t backlight_set_brightness(Device* device, uint8_t brightness) {
    return device_entry(device, &BacklightApi::set_brightness, BACKLIGHT_TYPE, __func__)(device, brightness);
}

error_t backlight_set_brightness_default(Device* device) {
    return device_entry(device, &BacklightApi::set_brightness_default, BACKLIGHT_TYPE, __func__)(device);
}

error_t backlight_get_brightness(Device* device, uint8_t* brightness) {
    return device_entry(device, &BacklightApi::get_brightness, BACKLIGHT_TYPE, __func__)(device, brightness);
}

uint8_t backlight_get_min_brightness(Device* device) {
    return device_entry(device, &BacklightApi::get_min_brightness, BACKLIGHT_TYPE, __func__)(device);
}

uint8_t backlight_get_max_brightness(Device* device) {
    return device_entry(device, &BacklightApi::get_max_brightness, BACKLIGHT_TYPE, __func__)(device);
}

} // extern "C"
