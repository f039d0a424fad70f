/*
 * Audio streams: a device opens input and output streams, and the stream
 * handle then carries reads, writes and the close. The handle's first field
 * is the device that produced it; the rest of its layout is the driver's, so
 * a driver embeds AudioStreamHandle as the first member of its own record.
 * Stream operations pass the handle itself to the driver's entry. `selector`
 * values are the driver's.
 */
#ifndef NIMBRA_DEVICE_TYPES_AUDIO_STREAM_H
#define NIMBRA_DEVICE_TYPES_AUDIO_STREAM_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType AUDIO_STREAM_TYPE;

typedef struct AudioStreamHandle {
    Device* device;
} AudioStreamHandle;

/* Called by the driver when a stream setting of the device changed. */
typedef void (*AudioStreamChangeCallback)(Device* device, void* context);

typedef struct AudioStreamApi {
    error_t (*open_input)(Device* device, const void* config, AudioStreamHandle** stream);
    error_t (*open_output)(Device* device, const void* config, AudioStreamHandle** stream);
    error_t (*read)(AudioStreamHandle* stream, void* data, size_t size, size_t* bytes_read, TickType_t timeout);
    error_t (*write)(AudioStreamHandle* stream, const void* data, size_t size, size_t* bytes_written,
                     TickType_t timeout);
    error_t (*close)(AudioStreamHandle* stream);
    error_t (*set_volume)(Device* device, int32_t selector, float volume);
    error_t (*get_volume)(Device* device, int32_t selector, float* volume);
    error_t (*set_mute)(Device* device, int32_t selector, bool mute);
    error_t (*get_mute)(Device* device, int32_t selector, bool* mute);
    error_t (*set_enabled)(Device* device, int32_t selector, bool enabled);
    error_t (*get_enabled)(Device* device, int32_t selector, bool* enabled);
    error_t (*is_supported)(Device* device, int32_t selector, bool* supported);
    error_t (*set_change_callback)(Device* device, void* context, AudioStreamChangeCallback callback);
} AudioStreamApi;

/* Opens a stream with a driver-defined configuration record and stores its handle in *stream. */
error_t audio_stream_open_input(Device* device, const void* config, AudioStreamHandle** stream);
error_t audio_stream_open_output(Device* device, const void* config, AudioStreamHandle** stream);
/* Reads up to `size` bytes within `timeout` ticks; *bytes_read tells how many. */
error_t audio_stream_read(AudioStreamHandle* stream, void* data, size_t size, size_t* bytes_read, TickType_t timeout);
/* Writes up to `size` bytes within `timeout` ticks; *bytes_written tells how many. */
error_t audio_stream_write(AudioStreamHandle* stream, const void* data, size_t size, size_t* bytes_written,
                           TickType_t timeout);
/* Closes the stream; the handle is invalid afterwards. */
error_t audio_stream_close(AudioStreamHandle* stream);
error_t audio_stream_set_volume(Device* device, int32_t selector, float volume);
error_t audio_stream_get_volume(Device* device, int32_t selector, float* volume);
error_t audio_stream_set_mute(Device* device, int32_t selector, bool mute);
error_t audio_stream_get_mute(Device* device, int32_t selector, bool* mute);
error_t audio_stream_set_enabled(Device* device, int32_t selector, bool enabled);
error_t audio_stream_get_enabled(Device* device, int32_t selector, bool* enabled);
error_t audio_stream_is_supported(Device* device, int32_t selector, bool* supported);
/* Registers the change callback; `context` is handed back unchanged. */
error_t audio_stream_set_change_callback(Device* device, void* context, AudioStreamChangeCallback callback);

#ifdef __cplusplus
}
#endif

#endif
