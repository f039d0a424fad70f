/*
 * The POSIX platform's simulated controllers ("platform-posix-sim"): a
 * module whose start constructs and adds the simulated GPIO controller, PWM
 * and ADC drivers (sim_gpio_controller.h, sim_pwm.h, sim_adc.h) and whose
 * stop removes them again. A board lists it beside platform_posix_module
 * (the mock Wi-Fi driver) when its devices are simulated. It exports
 * nothing.
 */
#ifndef PLATFORM_POSIX_SIM_MODULE_H
#define PLATFORM_POSIX_SIM_MODULE_H

#include "nimbra/module.h"

#ifdef __cplusplus
extern "C" {
#endif

extern Module platform_posix_sim_module;

#ifdef __cplusplus
}
#endif

#endif
