/*
 * Battery sense: a battery's voltage measured through one ADC channel behind
 * a voltage divider. A "battery-sense" device has no type of its own: while
 * it is started it has one child device, "battery-sense-power-supply", a
 * power supply (POWER_SUPPLY_TYPE) that answers the voltage in millivolts and
 * the state of charge in percent. While a caller holds a reference to the
 * child, stopping the battery-sense device is refused with
 * ERROR_RESOURCE_BUSY and both stay started. Both drivers are the kernel's
 * own, added when the kernel module starts, and permanent.
 */
#ifndef NIMBRA_DRIVERS_BATTERY_SENSE_H
#define NIMBRA_DRIVERS_BATTERY_SENSE_H

#include "nimbra/device_types/adc_controller.h"
#include "nimbra/driver.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The `config` record of a "battery-sense" device. */
typedef struct BatterySenseConfig {
    /* The channel that sees the divided battery voltage. */
    AdcChannel adc;
    /* Millivolts at the pin for the full-scale reading 4095. */
    uint32_t reference_mv;
    /* Battery millivolts per 1000 mV at the pin (2000 for a divider that halves). */
    uint32_t ratio_per_mille;
} BatterySenseConfig;

/*
 * "battery-sense": start creates, adds and starts the power-supply child
 * (any failure is undone and returned: ERROR_OUT_OF_MEMORY, or the device
 * model's status); stop stops, removes and destroys it.
 */
extern Driver battery_sense_driver;

/*
 * "battery-sense-power-supply": serves the child. Each property read makes a
 * fresh ADC conversion on the caller's task, waiting without limit:
 * battery mV = ratio * (raw * reference / 4095) / 1000, limited to the int32
 * range; charge 0 % up to 3200 mV, 100 % from 4200 mV, 10 mV per percent
 * between. Other properties give ERROR_NOT_SUPPORTED without a conversion.
 */
extern Driver battery_sense_power_supply_driver;

#ifdef __cplusplus
}
#endif

#endif
