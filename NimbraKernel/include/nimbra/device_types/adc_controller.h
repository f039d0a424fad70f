/*
 * ADC controllers: raw readings of analog channels. The public functions
 * forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_ADC_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_ADC_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType ADC_CONTROLLER_TYPE;

/* One channel of one controller; the first part of driver configurations that read a channel. */
typedef struct AdcChannel {
    Device* controller;
    uint8_t channel;
} AdcChannel;

typedef struct AdcControllerApi {
    error_t (*read_raw)(Device* device, uint8_t channel, int32_t* raw, TickType_t timeout);
} AdcControllerApi;

/* Reads channel `channel` into *raw, waiting at most `timeout` ticks for the converter. */
error_t adc_controller_read_raw(Device* device, uint8_t channel, int32_t* raw, TickType_t timeout);

/* adc_controller_read_raw with the record's controller and channel. */
error_t adc_channel_read_raw(const AdcChannel* channel, int32_t* raw, TickType_t timeout);

#ifdef __cplusplus
}
#endif

#endif
