/*
 * PWM RGB LED: an RGB LED (RGB_LED_TYPE) with one PWM device per channel,
 * each duty in proportion to its colour byte (255 is the full period). The
 * duties follow the colour whether or not the outputs are enabled. A kernel
 * driver, added when the kernel module starts.
 */
#ifndef NIMBRA_DRIVERS_RGB_LED_PWM_H
#define NIMBRA_DRIVERS_RGB_LED_PWM_H

#include "nimbra/device.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/driver.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The `config` record of an "rgb-led-pwm" device. */
typedef struct RgbLedPwmConfig {
    /* PWM_TYPE devices, started before the LED. */
    Device* red;
    Device* green;
    Device* blue;
    bool enable_on_start;
    /* The colour at start. */
    RgbColor color;
} RgbLedPwmConfig;

/*
 * "rgb_led_pwm", compatible "rgb-led-pwm". Start fails with the PWM's status
 * when the first colour cannot be applied (nothing is left allocated) and
 * with ERROR_OUT_OF_MEMORY. Enable switches on red, green and blue in turn
 * and switches the ones already on off again when a later one fails. Stop
 * disables the three outputs.
 */
extern Driver rgb_led_pwm_driver;

#ifdef __cplusplus
}
#endif

#endif
