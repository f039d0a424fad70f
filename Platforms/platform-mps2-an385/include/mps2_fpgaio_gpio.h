/*
 * The MPS2 FPGA I/O block's user LEDs and push buttons as a GPIO controller
 * ("mps2_fpgaio_gpio", compatible "arm,mps2-fpgaio-gpio"). Consumers use it
 * through the kernel's GPIO descriptors like any controller, so the GPIO hog,
 * the GPIO backlight and the RGB LED on GPIO pins work on it.
 *
 * Pins 0 to led_count - 1 are the LEDs, bits of the LED0 register: outputs
 * only, their level is the register's bit. The next button_count pins are the
 * buttons, bits of the BUTTON register: inputs only, high while pressed. The
 * AN385 has 2 LEDs and 2 buttons. A pin's flags are what was last applied;
 * every pin starts without flags, the LEDs off.
 *
 * The device's configuration is an Mps2FpgaioGpioConfig. One leaf lock per
 * controller serialises the read-modify-write of LED0.
 *
 * The driver comes with platform_mps2_an385_module.
 */
#ifndef PLATFORM_MPS2_AN385_FPGAIO_GPIO_H
#define PLATFORM_MPS2_AN385_FPGAIO_GPIO_H

#include "nimbra/driver.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* LED0 and BUTTON are 32-bit registers: at most 32 pins of each kind. */
#define MPS2_FPGAIO_MAX_PINS 32

typedef struct Mps2FpgaioGpioConfig {
    /* Address of the FPGA I/O block (0x40028000 on the AN385). */
    uintptr_t base;
    uint8_t led_count;
    uint8_t button_count;
} Mps2FpgaioGpioConfig;

/*
 * Start: ERROR_INVALID_ARGUMENT without a configuration, with no pins or with
 * more than MPS2_FPGAIO_MAX_PINS of a kind; ERROR_OUT_OF_MEMORY when the
 * state or the descriptor table cannot be made. It turns every LED off. Stop
 * fails with ERROR_RESOURCE_BUSY while a pin is acquired.
 *
 * set_flags: GPIO_FLAG_INPUT on an LED or GPIO_FLAG_OUTPUT on a button is
 * ERROR_NOT_SUPPORTED. set_level on a button, or on an LED not configured as
 * an output, is ERROR_INVALID_STATE. Native pin numbers (uint32_t) are the
 * bit in the pin's register. No callbacks or interrupts (ERROR_NOT_SUPPORTED).
 */
extern Driver mps2_fpgaio_gpio_driver;

#ifdef __cplusplus
}
#endif

#endif
