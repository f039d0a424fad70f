// RGB LEDs: the type object and the forwarding functions.
#include "nimbra/device_types/rgb_led.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes color and on/off requests to the RgbLedApi table of the device, keeping no copy of the
// color here.
const DeviceType RGB_LED_TYPE = {"rgb_led"};

error_t rgb_led_set_color(Device* device, RgbColor color) {
    return device_api<RgbLedApi>(device)->set_color(device, color);
}

error_t rgb_led_get_color(Device* device, RgbColor* color) {
    return device_api<RgbLedApi>(device)->get_color(device, color);
}

error_t rgb_led_enable(Device* device) {
    return device_api<RgbLedApi>(device)->enable(device);
}

// Unlike rgb_led_enable this returns nothing, so the caller cannot learn of a failure from it.
void rgb_led_disable(Device* device) {
    device_api<RgbLedApi>(device)->disable(device);
}

} // extern "C"
