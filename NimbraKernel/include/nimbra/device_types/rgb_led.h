/*
 * RGB LEDs: one colour, switched on and off. The public functions forward to
 * the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_RGB_LED_H
#define NIMBRA_DEVICE_TYPES_RGB_LED_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType RGB_LED_TYPE;

typedef struct RgbColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
} RgbColor;

typedef struct RgbLedApi {
    error_t (*set_color)(Device* device, RgbColor color);
    error_t (*get_color)(Device* device, RgbColor* color);
    error_t (*enable)(Device* device);
    void (*disable)(Device* device);
} RgbLedApi;

error_t rgb_led_set_color(Device* device, RgbColor color);
error_t rgb_led_get_color(Device* device, RgbColor* color);
error_t rgb_led_enable(Device* device);
void rgb_led_disable(Device* device);

#ifdef __cplusplus
}
#endif

#endif
