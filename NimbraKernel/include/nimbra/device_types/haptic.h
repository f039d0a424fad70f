/*
 * Haptic drivers: waveform sequences played from an effect library. Waveform
 * and library numbers are the driver's. The public functions forward to the
 * table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_HAPTIC_H
#define NIMBRA_DEVICE_TYPES_HAPTIC_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType HAPTIC_TYPE;

typedef struct HapticApi {
    error_t (*set_waveform)(Device* device, uint8_t slot, uint8_t waveform);
    error_t (*select_library)(Device* device, uint8_t library);
    error_t (*start_playback)(Device* device);
    error_t (*stop_playback)(Device* device);
} HapticApi;

/* Puts `waveform` into position `slot` of the playback sequence. */
error_t haptic_set_waveform(Device* device, uint8_t slot, uint8_t waveform);
error_t haptic_select_library(Device* device, uint8_t library);
error_t haptic_start_playback(Device* device);
error_t haptic_stop_playback(Device* device);

#ifdef __cplusplus
}
#endif

#endif
