// Audio streams: the type object and the forwarding functions. Stream
// operations find the driver through the device in the handle's first field
// and pass the handle itself on.
#include "nimbra/device_types/audio_stream.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Device lookups by type compare this object's address, so drivers have to refer to this very
// instance.
const DeviceType AUDIO_STREAM_TYPE = {"audio-stream"};

// The driver supplies the handle through the out parameter. Its device field must be set by the
// time this returns, because read, write and close take no device argument and find the driver
// through that field alone.
error_t audio_stream_open_input(Device* device, const void* config, AudioStreamHandle** stream) {
    return device_api<AudioStreamApi>(device)->open_input(device, config, stream);
}

error_t audio_stream_open_output(Device* device, const void* config, AudioStreamHandle** stream) {
    return device_api<AudioStreamApi>(device)->open_output(device, config, stream);
}

// The handle is dereferenced before the driver is reached, so it must be non-null and still open.
error_t audio_stream_read(AudioStreamHandle* stream, void* data, size_t size, size_t* bytes_read, TickType_t timeout) {
    return device_api<AudioStreamApi>(stream->device)->read(stream, data, size, bytes_read, timeout);
}

error_t audio_stream_write(AudioStreamHandle* stream, const void* data, size_t size, size_t* bytes_written,
                           TickType_t timeout) {
    return device_api<AudioStreamApi>(stream->device)->write(stream, data, size, bytes_written, timeout);
}

// The device is read from the handle before the driver's close runs, and the handle is not touched
// afterwards, so a driver may release it inside close.
error_t audio_stream_close(AudioStreamHandle* stream) {
    return device_api<AudioStreamApi>(stream->device)->close(stream);
}

// From here on the functions take the device, not a stream handle, so they can be called with no
// stream open; the selector tells the driver which setting is meant.
error_t audio_stream_set_volume(Device* device, int32_t selector, float volume) {
    return device_api<AudioStreamApi>(device)->set_volume(device, selector, volume);
}

error_t audio_stream_get_volume(Device* device, int32_t selector, float* volume) {
    return device_api<AudioStreamApi>(device)->get_volume(device, selector, volume);
}

error_t audio_stream_set_mute(Device* device, int32_t selector, bool mute) {
    return device_api<AudioStreamApi>(device)->set_mute(device, selector, mute);
}

error_t audio_stream_get_mute(Device* device, int32_t selector, bool* mute) {
    return device_api<AudioStreamApi>(device)->get_mute(device, selector, mute);
}

error_t audio_stream_set_enabled(Device* device, int32_t selector, bool enabled) {
    return device_api<AudioStreamApi>(device)->set_enabled(device, selector, enabled);
}

error_t audio_stream_get_enabled(Device* device, int32_t selector, bool* enabled) {
    return device_api<AudioStreamApi>(device)->get_enabled(device, selector, enabled);
}

// The answer arrives in the out parameter and the returned status only tells whether the query
// worked, so check the status before reading the flag.
error_t audio_stream_is_supported(Device* device, int32_t selector, bool* supported) {
    return device_api<AudioStreamApi>(device)->is_supported(device, selector, supported);
}

// Context comes before the callback here, the reverse of device_listener_add. Both are handed to
// the driver as they are; nothing is stored at this level.
error_t audio_stream_set_change_callback(Device* device, void* context, AudioStreamChangeCallback callback) {
    return device_api<AudioStreamApi>(device)->set_change_callback(device, context, callback);
}

} // extern "C"
