/*
 * Simulated ADC controller of the POSIX host ("sim_adc", compatible
 * "posix,sim-adc"): SIM_ADC_CHANNEL_COUNT channels of 12 bits whose readings
 * live in memory. A conversion takes no time and returns the channel's
 * current reading; a test or the user sets the readings with sim_adc_set_raw
 * while the board runs.
 *
 * The device's `config` is an optional SimAdcConfig with the readings at
 * start; without one every channel reads 0. Each started controller has one
 * leaf lock; any task may call every function, but not while the device is
 * being stopped.
 *
 * The driver comes with platform_posix_sim_module.
 */
#ifndef PLATFORM_POSIX_SIM_ADC_H
#define PLATFORM_POSIX_SIM_ADC_H

#include "nimbra/device.h"
#include "nimbra/driver.h"
#include "nimbra/error.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIM_ADC_CHANNEL_COUNT 8
/* The full-scale reading. */
#define SIM_ADC_MAX_RAW 4095

/* The `config` record of a "posix,sim-adc" device. */
typedef struct SimAdcConfig {
    /* Readings at start, 0 to SIM_ADC_MAX_RAW. */
    int32_t raw[SIM_ADC_CHANNEL_COUNT];
} SimAdcConfig;

/*
 * Start fails with ERROR_INVALID_ARGUMENT for a configured reading out of
 * range and with ERROR_OUT_OF_MEMORY. read_raw gives ERROR_INVALID_STATE on
 * a controller that is not started and ERROR_INVALID_ARGUMENT for a channel
 * out of range or a null result; the timeout is never needed.
 */
extern Driver sim_adc_driver;

/*
 * Sets what `channel` reads from now on. ERROR_INVALID_STATE when the
 * controller is not started, ERROR_INVALID_ARGUMENT for a channel or a
 * reading out of range.
 */
error_t sim_adc_set_raw(Device* controller, uint8_t channel, int32_t raw);

#ifdef __cplusplus
}
#endif

#endif
