/*
 * GPIO backlight: a backlight (BACKLIGHT_TYPE) switched on and off through
 * one GPIO pin. Brightness 0 is off, 1 is on; setting any non-zero value
 * switches on. A kernel driver, added when the kernel module starts.
 */
#ifndef NIMBRA_DRIVERS_GPIO_BACKLIGHT_H
#define NIMBRA_DRIVERS_GPIO_BACKLIGHT_H

#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_controller.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The `config` record of a "gpio-backlight" device. */
typedef struct GpioBacklightConfig {
    /* Acquired as an output (GPIO_FLAG_OUTPUT is added). */
    GpioPinSpec pin;
    /* The default brightness: on or off. Applied at start. */
    bool default_on;
} GpioBacklightConfig;

/*
 * "gpio_backlight", compatible "gpio-backlight". Start fails with
 * ERROR_RESOURCE when the pin cannot be acquired and ERROR_OUT_OF_MEMORY;
 * a default that cannot be applied is logged and does not fail the start.
 * Stop switches off and releases the pin. A pin failure of a backlight call
 * is logged and returned unchanged, and the on/off state is kept.
 */
extern Driver gpio_backlight_driver;

#ifdef __cplusplus
}
#endif

#endif
