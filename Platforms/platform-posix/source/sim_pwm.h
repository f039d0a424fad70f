/*
 * Simulated PWM output of the POSIX host ("sim_pwm", compatible
 * "posix,sim-pwm"): one output per device, whose period, duty, polarity and
 * enable live in memory and are read back through the PWM functions.
 *
 * The device's `config` is an optional SimPwmConfig; without one the period
 * is SIM_PWM_DEFAULT_PERIOD. An output starts disabled, not inverted, with
 * duty 0. A period of 0 and a duty above the period are refused with
 * ERROR_INVALID_ARGUMENT; a shorter period cuts the duty down to it. Each
 * started output has one leaf lock; any task may call every function, but
 * not while the device is being stopped.
 *
 * The driver comes with platform_posix_sim_module.
 */
#ifndef PLATFORM_POSIX_SIM_PWM_H
#define PLATFORM_POSIX_SIM_PWM_H

#include "nimbra/driver.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIM_PWM_DEFAULT_PERIOD 1000

/* The `config` record of a "posix,sim-pwm" device. */
typedef struct SimPwmConfig {
    /* The period at start, at least 1, in the unit of the duty. */
    uint32_t period;
} SimPwmConfig;

/*
 * Start fails with ERROR_INVALID_ARGUMENT for a configured period of 0 and
 * with ERROR_OUT_OF_MEMORY. Every PWM function of a device that is not
 * started gives ERROR_INVALID_STATE.
 */
extern Driver sim_pwm_driver;

#ifdef __cplusplus
}
#endif

#endif
