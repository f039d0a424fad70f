/*
 * Simulated GPIO controller of the POSIX host ("sim_gpio", compatible
 * "posix,sim-gpio"): SIM_GPIO_PIN_COUNT pins whose levels and flags live in
 * memory. Consumers use it like any controller, through the kernel's GPIO
 * descriptors; the functions below look at a pin from outside, as a probe on
 * the board would, or drive the level that an input pin sees.
 *
 * A pin's level is what was last driven on it (set_level, allowed only while
 * the pin is configured as an output) or, for an input, what
 * sim_gpio_set_input_level applied. Every pin starts low, without flags.
 * The device needs no configuration record. Each started controller has one
 * leaf lock around its pins; any task may call every function, but not while
 * the controller is being stopped.
 *
 * The driver comes with platform_posix_sim_module.
 */
#ifndef PLATFORM_POSIX_SIM_GPIO_CONTROLLER_H
#define PLATFORM_POSIX_SIM_GPIO_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/driver.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIM_GPIO_PIN_COUNT 32

/*
 * Start creates the pin table and the kernel's descriptor table
 * (ERROR_OUT_OF_MEMORY when either cannot be made). Stop fails with
 * ERROR_RESOURCE_BUSY while a pin is still acquired. Native pin numbers are
 * the pin indices, stored as uint32_t. set_level on a pin that is not an
 * output gives ERROR_INVALID_STATE. The optional callback and interrupt
 * entries are absent (ERROR_NOT_SUPPORTED).
 */
extern Driver sim_gpio_driver;

/*
 * Stores the pin's current level. ERROR_INVALID_STATE when the controller is
 * not started, ERROR_INVALID_ARGUMENT for a pin out of range or a null
 * `high`.
 */
error_t sim_gpio_get_level(Device* controller, uint8_t pin, bool* high);

/* Stores the flags last applied to the pin; errors as sim_gpio_get_level. */
error_t sim_gpio_get_flags(Device* controller, uint8_t pin, uint16_t* flags);

/*
 * Applies a level from outside to an input pin. ERROR_INVALID_STATE when the
 * controller is not started or the pin is configured as an output (the
 * controller drives it), ERROR_INVALID_ARGUMENT for a pin out of range.
 */
error_t sim_gpio_set_input_level(Device* controller, uint8_t pin, bool high);

#ifdef __cplusplus
}
#endif

#endif
