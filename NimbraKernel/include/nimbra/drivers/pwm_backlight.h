/*
 * PWM backlight: a backlight (BACKLIGHT_TYPE) dimmed through a PWM device.
 * Brightness runs from the configured minimum (off) to the maximum (duty
 * equal to the period); values above the maximum give full duty. A kernel
 * driver, added when the kernel module starts.
 */
#ifndef NIMBRA_DRIVERS_PWM_BACKLIGHT_H
#define NIMBRA_DRIVERS_PWM_BACKLIGHT_H

#include "nimbra/device.h"
#include "nimbra/driver.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The `config` record of a "pwm-backlight" device; valid only with min < max. */
typedef struct PwmBacklightConfig {
    /* A PWM_TYPE device, started before the backlight. */
    Device* pwm;
    uint8_t min_brightness;
    uint8_t max_brightness;
    /* Applied at start. */
    uint8_t default_brightness;
} PwmBacklightConfig;

/*
 * "pwm_backlight", compatible "pwm-backlight". Start fails with
 * ERROR_INVALID_ARGUMENT when min >= max and ERROR_OUT_OF_MEMORY; a default
 * that cannot be applied does not fail the start. A brightness at or below
 * the minimum disables the PWM and leaves the duty alone; above it the duty
 * is (b - min) * period / (max - min), then the PWM is enabled. The stored
 * brightness (get brightness) is the last value set successfully. Stop
 * disables the PWM.
 */
extern Driver pwm_backlight_driver;

#ifdef __cplusplus
}
#endif

#endif
