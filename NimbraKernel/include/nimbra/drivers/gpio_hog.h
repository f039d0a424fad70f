/*
 * GPIO hog: a device ("gpio-hog") that claims one pin when it starts and
 * holds it at a fixed level or as an input until it stops. Its driver is one
 * of the kernel's own, added when the kernel module starts.
 */
#ifndef NIMBRA_DRIVERS_GPIO_HOG_H
#define NIMBRA_DRIVERS_GPIO_HOG_H

#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_controller.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t GpioHogMode;
enum {
    /* Output, driven high. */
    GPIO_HOG_MODE_OUTPUT_HIGH = 0,
    /* Output, driven low. */
    GPIO_HOG_MODE_OUTPUT_LOW = 1,
    /* Input; no level is set. */
    GPIO_HOG_MODE_INPUT = 2
};

/* The `config` record of a "gpio-hog" device. */
typedef struct GpioHogConfig {
    /* The direction flag of the mode is added to the pin's flags. */
    GpioPinSpec pin;
    GpioHogMode mode;
} GpioHogConfig;

/*
 * "gpio_hog", compatible "gpio-hog". Start fails with ERROR_RESOURCE for an
 * unknown mode, a pin that cannot be acquired or a level that cannot be set
 * (the pin is then released). Stop releases the pin, which keeps its level.
 */
extern Driver gpio_hog_driver;

#ifdef __cplusplus
}
#endif

#endif
