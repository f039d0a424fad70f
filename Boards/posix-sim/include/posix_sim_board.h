/*
 * The simulated POSIX board ("posix-sim"): every device of a small handheld
 * on simulated controllers, for kernel_init.
 *
 *   root                  the board, model "posix-sim"
 *   gpio0                 simulated GPIO controller, 32 pins
 *     power-hog           pin 0 held high
 *     backlight-gpio      on/off backlight on pin 1
 *     led-gpio            RGB LED on pins 2, 3, 4
 *   pwm0                  simulated PWM, period 1000
 *     backlight-pwm       dimmable backlight, 0 to 255
 *   pwm1, pwm2, pwm3      simulated PWMs for the red, green, blue channels
 *   led-pwm               RGB LED on pwm1 to pwm3
 *   adc0                  simulated ADC
 *     battery             battery sense on channel 0 (3300 mV reference,
 *                         halving divider), with its power-supply child
 *   wifi0                 mock Wi-Fi radio
 *
 * The list is in parent-first order; the power supply under the battery is
 * created by the battery's driver and is not on the list.
 */
#ifndef POSIX_SIM_BOARD_H
#define POSIX_SIM_BOARD_H

#include "nimbra/kernel_init.h"

#ifdef __cplusplus
extern "C" {
#endif

#define POSIX_SIM_BOARD_MODEL "posix-sim"

/* The ADC channel of the battery and its reading at start (4000 mV, 80 %). */
#define POSIX_SIM_BOARD_BATTERY_CHANNEL 0
#define POSIX_SIM_BOARD_BATTERY_RAW 2482

/* The platform module (mock Wi-Fi) and the simulated controllers' module, null-terminated. */
extern Module* const posix_sim_board_modules[];

/* The device list, ended by an entry with a null device. */
extern const DtsDevice posix_sim_board_devices[];

#ifdef __cplusplus
}
#endif

#endif
