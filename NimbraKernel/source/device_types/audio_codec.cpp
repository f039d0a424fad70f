// Audio codecs: the type object and the forwarding functions.
#include "nimbra/device_types/audio_codec.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Matched by address in the registry queries; the string plays no part in the comparison.
const DeviceType AUDIO_CODEC_TYPE = {"audio-codec"};

// The configuration is untyped and goes on unchecked, so caller and driver must agree on what it
// points to.
error_t audio_codec_open(Device* device, const void* config) {
    return device_api<AudioCodecApi>(device)->open(device, config);
}

error_t audio_codec_close(Device* device) {
    return device_api<AudioCodecApi>(device)->close(device);
}

// The driver's status and byte count come back untouched: a short transfer is not retried or
// completed here.
error_t audio_codec_read(Device* device, void* data, size_t size, size_t* bytes_read, TickType_t timeout) {
    return device_api<AudioCodecApi>(device)->read(device, data, size, bytes_read, timeout);
}

error_t audio_codec_write(Device* device, const void* data, size_t size, size_t* bytes_written, TickType_t timeout) {
    return device_api<AudioCodecApi>(device)->write(device, data, size, bytes_written, timeout);
}

// Neither selector nor volume is checked or clamped on the way, so the accepted range is whatever
// the driver behind the device enforces.
error_t audio_codec_set_volume(Device* device, int32_t selector, float volume) {
    return device_api<AudioCodecApi>(device)->set_volume(device, selector, volume);
}

error_t audio_codec_get_volume(Device* device, int32_t selector, float* volume) {
    return device_api<AudioCodecApi>(device)->get_volume(device, selector, volume);
}

error_t audio_codec_set_mute(Device* device, int32_t selector, bool mute) {
    return device_api<AudioCodecApi>(device)->set_mute(device, selector, mute);
}

error_t audio_codec_get_mute(Device* device, int32_t selector, bool* mute) {
    return device_api<AudioCodecApi>(device)->get_mute(device, selector, mute);
}

error_t audio_codec_get_native_sample_rate(Device* device, int32_t selector, uint32_t* sample_rate) {
    return device_api<AudioCodecApi>(device)->get_native_sample_rate(device, selector, sample_rate);
}

error_t audio_codec_get_native_channels(Device* device, int32_t selector, uint8_t* channels) {
    return device_api<AudioCodecApi>(device)->get_native_channels(device, selector, channels);
}

error_t audio_codec_get_capabilities(Device* device, uint32_t* capabilities) {
    return device_api<AudioCodecApi>(device)->get_capabilities(device, capabilities);
}

// The one entry of this table that a driver may leave null; the other functions here call theirs
// without a test, so a driver has to fill those in.
error_t audio_codec_get_input_gain_multiplier(Device* device, float* multiplier) {
    const AudioCodecApi* api = device_api<AudioCodecApi>(device);
    // Without the entry the gain is neutral: a caller that multiplies a sample of 200 by the
    // result still gets 200. ERROR_NONE is returned too, so callers cannot tell this default from
    // a driver that reports 1.0 itself.
    if (api->get_input_gain_multiplier == nullptr) {
        *multiplier = 1.0f;
        return ERROR_NONE;
    }
    return api->get_input_gain_multiplier(device, multiplier);
}

} // extern "C"
