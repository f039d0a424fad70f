/*
 * GPIO RGB LED: an RGB LED (RGB_LED_TYPE) with one output pin per channel.
 * A channel is on when the LED is enabled and its colour byte is non-zero,
 * so eight colours can be shown. A kernel driver, added when the kernel
 * module starts.
 */
#ifndef NIMBRA_DRIVERS_RGB_LED_GPIO_H
#define NIMBRA_DRIVERS_RGB_LED_GPIO_H

#include "nimbra/device_types/rgb_led.h"
#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_controller.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The `config` record of an "rgb-led-gpio" device. */
typedef struct RgbLedGpioConfig {
    /* Acquired as outputs (GPIO_FLAG_OUTPUT is added). */
    GpioPinSpec red;
    GpioPinSpec green;
    GpioPinSpec blue;
    bool enable_on_start;
    /* The colour at start. */
    RgbColor color;
} RgbLedGpioConfig;

/*
 * "rgb_led_gpio", compatible "rgb-led-gpio". Start fails with ERROR_RESOURCE
 * when a pin cannot be acquired (the ones acquired before are released) and
 * ERROR_OUT_OF_MEMORY; the first application of the levels may fail without
 * failing the start. Stop switches the pins off and releases them. A pin
 * failure is logged and returned; the pins set before it keep their levels.
 */
extern Driver rgb_led_gpio_driver;

#ifdef __cplusplus
}
#endif

#endif
