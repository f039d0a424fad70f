/*
 * Audio codecs: open/close, sample transfer, volume, mute and the codec's
 * native format. `selector` picks a path of the codec (for example input or
 * output); its values are the driver's. The public functions forward to the
 * table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_AUDIO_CODEC_H
#define NIMBRA_DEVICE_TYPES_AUDIO_CODEC_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType AUDIO_CODEC_TYPE;

typedef struct AudioCodecApi {
    error_t (*open)(Device* device, const void* config);
    error_t (*close)(Device* device);
    error_t (*read)(Device* device, void* data, size_t size, size_t* bytes_read, TickType_t timeout);
    error_t (*write)(Device* device, const void* data, size_t size, size_t* bytes_written, TickType_t timeout);
    error_t (*set_volume)(Device* device, int32_t selector, float volume);
    error_t (*get_volume)(Device* device, int32_t selector, float* volume);
    error_t (*set_mute)(Device* device, int32_t selector, bool mute);
    error_t (*get_mute)(Device* device, int32_t selector, bool* mute);
    error_t (*get_native_sample_rate)(Device* device, int32_t selector, uint32_t* sample_rate);
    error_t (*get_native_channels)(Device* device, int32_t selector, uint8_t* channels);
    error_t (*get_capabilities)(Device* device, uint32_t* capabilities);
    /* Optional. */
    error_t (*get_input_gain_multiplier)(Device* device, float* multiplier);
} AudioCodecApi;

/* Opens the codec with a driver-defined configuration record. */
error_t audio_codec_open(Device* device, const void* config);
error_t audio_codec_close(Device* device);
/* Reads up to `size` bytes of samples within `timeout` ticks; *bytes_read tells how many. */
error_t audio_codec_read(Device* device, void* data, size_t size, size_t* bytes_read, TickType_t timeout);
/* Writes up to `size` bytes of samples within `timeout` ticks; *bytes_written tells how many. */
error_t audio_codec_write(Device* device, const void* data, size_t size, size_t* bytes_written, TickType_t timeout);
error_t audio_codec_set_volume(Device* device, int32_t selector, float volume);
error_t audio_codec_get_volume(Device* device, int32_t selector, float* volume);
error_t audio_codec_set_mute(Device* device, int32_t selector, bool mute);
error_t audio_codec_get_mute(Device* device, int32_t selector, bool* mute);
/* Sample rate in Hz. */
error_t audio_codec_get_native_sample_rate(Device* device, int32_t selector, uint32_t* sample_rate);
error_t audio_codec_get_native_channels(Device* device, int32_t selector, uint8_t* channels);
/* A driver-defined bit mask. */
error_t audio_codec_get_capabilities(Device* device, uint32_t* capabilities);
/* The input gain factor; without the driver entry it stores 1.0 and returns ERROR_NONE. */
error_t audio_codec_get_input_gain_multiplier(Device* device, float* multiplier);

#ifdef __cplusplus
}
#endif

#endif
