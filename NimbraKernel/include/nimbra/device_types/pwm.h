/*
 * PWM outputs: period, duty (in the same unit as the period), polarity and
 * enable. The public functions forward to the table of the driver bound to the
 * device.
 */
#ifndef NIMBRA_DEVICE_TYPES_PWM_H
#define NIMBRA_DEVICE_TYPES_PWM_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType PWM_TYPE;

typedef struct PwmApi {
    error_t (*set_period)(Device* device, uint32_t period);
    error_t (*get_period)(Device* device, uint32_t* period);
    error_t (*set_duty)(Device* device, uint32_t duty);
    error_t (*get_duty)(Device* device, uint32_t* duty);
    error_t (*set_inverted)(Device* device, bool inverted);
    error_t (*is_inverted)(Device* device, bool* inverted);
    error_t (*enable)(Device* device);
    error_t (*disable)(Device* device);
    error_t (*is_enabled)(Device* device, bool* enabled);
} PwmApi;

error_t pwm_set_period(Device* device, uint32_t period);
error_t pwm_get_period(Device* device, uint32_t* period);
/* `duty` is in the unit of the period: duty == period is always on. */
error_t pwm_set_duty(Device* device, uint32_t duty);
error_t pwm_get_duty(Device* device, uint32_t* duty);
error_t pwm_set_inverted(Device* device, bool inverted);
error_t pwm_is_inverted(Device* device, bool* inverted);
error_t pwm_enable(Device* device);
error_t pwm_disable(Device* device);
error_t pwm_is_enabled(Device* device, bool* enabled);

#ifdef __cplusplus
}
#endif

#endif
