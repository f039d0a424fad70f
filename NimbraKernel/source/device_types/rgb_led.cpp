// RGB LEDs: the type object and the forwarding functions.
#include "nimbra/device_types/rgb_led.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Public entry points for RGB LED devices, each forwarding to the RgbLedApi member that
// device_entry yields for the device. Colours go in by value and come back through a pointer, next
// to a status.
const DeviceType RGB_LED_TYPE = {"rgb_led"};

error_t rgb_led_set_color(Device* device, RgbColor color) {
    return device_entry(device, &RgbLedApi::set_color, RGB_LED_TYPE, __func__)(device, color);
}

error_t rgb_led_get_color(Device* device, RgbColor* color) {
    return device_entry(device, &RgbLedApi::get_color, RGB_LED_TYPE, __func__)(device, color);
}

error_t rgb_led_enable(Device* device) {
    return device_entry(device, &RgbLedApi::enable, RGB_LED_TYPE, __func__)(device);
}

// Returns nothing, so unlike with rgb_led_enable a caller cannot learn of a failure.
void rgb_led_disable(Device* device) {
    device_entry(device, &RgbLedApi::disable, RGB_LED_TYPE, __func__)(device);
}

} // extern "C"
