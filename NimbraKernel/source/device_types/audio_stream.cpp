// Audio streams: the type object and the forwarding functions. Stream
// operations find the driver through the device in the handle's first field
// and pass the handle itself on.
#include "nimbra/device_types/audio_stream.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Device lookups by type compare this object's address, so drivers have to refer to this very
// instance.
const DeviceType AUDIO_STREAM_TYPE = {"audio-stream"};

error_t audio_stream_open_input(Device* device, const void* config, AudioStreamHandle** stream) {
    return device_entry(device, &AudioStreamApi::open_input, AUDIO_STREAM_TYPE, __func__)(device, config, stream);
}

error_t audio_stream_open_output(Device* device, const void* config, AudioStreamHandle** stream) {
    return device_entry(device, &AudioStreamApi::open_output, AUDIO_STREAM_TYPE, __func__)(device, config, stream);
}

error_t audio_stream_read(AudioStreamHandle* stream, void* data, size_t size, size_t* bytes_read, TickType_t timeout) {
    const auto entry = device_entry(stream->device, &AudioStreamApi::read, AUDIO_STREAM_TYPE, __func__);
    return entry(stream, data, size, bytes_read, timeout);
}

error_t audio_stream_write(AudioStreamHandle* stream, const void* data, size_t size, size_t* bytes_written,
                           TickType_t timeout) {
    const auto entry = device_entry(stream->device, &AudioStreamApi::write, AUDIO_STREAM_TYPE, __func__);
    return entry(stream, data, size, bytes_written, timeout);
}

error_t audio_stream_close(AudioStreamHandle* stream) {
    return device_entry(stream->device, &AudioStreamApi::close, AUDIO_STREAM_TYPE, __func__)(stream);
}

error_t audio_stream_set_volume(Device* device, int32_t selector, float volume) {
    return device_entry(device, &AudioStreamApi::set_volume, AUDIO_STREAM_TYPE, __func__)(device, selector, volume);
}

error_t audio_stream_get_volume(Device* device, int32_t selector, float* volume) {
    return device_entry(device, &AudioStreamApi::get_volume, AUDIO_STREAM_TYPE, __func__)(device, selector, volume);
}

error_t audio_stream_set_mute(Device* device, int32_t selector, bool mute) {
    return device_entry(device, &AudioStreamApi::set_mute, AUDIO_STREAM_TYPE, __func__)(device, selector, mute);
}

error_t audio_stream_get_mute(Device* device, int32_t selector, bool* mute) {
    return device_entry(device, &AudioStreamApi::get_mute, AUDIO_STREAM_TYPE, __func__)(device, selector, mute);
}

error_t audio_stream_set_enabled(Device* device, int32_t selector, bool enabled) {
    return device_entry(device, &AudioStreamApi::set_enabled, AUDIO_STREAM_TYPE, __func__)(device, selector, enabled);
}

error_t audio_stream_get_enabled(Device* device, int32_t selector, bool* enabled) {
    return device_entry(device, &AudioStreamApi::get_enabled, AUDIO_STREAM_TYPE, __func__)(device, selector, enabled);
}

error_t audio_stream_is_supported(Device* device, int32_t selector, bool* supported) {
    const auto entry = device_entry(device, &AudioStreamApi::is_supported, AUDIO_STREAM_TYPE, __func__);
    return entry(device, selector, supported);
}

error_t audio_stream_set_change_callback(Device* device, void* context, AudioStreamChangeCallback callback) {
    const auto entry = device_entry(device, &AudioStreamApi::set_change_callback, AUDIO_STREAM_TYPE, __func__);
    return entry(device, context, callback);
}

} // extern "C"
