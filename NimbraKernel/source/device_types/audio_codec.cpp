// Audio codecs: the type object and the forwarding functions.
#include "nimbra/device_types/audio_codec.h"

#include "device_types/device_api.h"

using nimbra::device_api;
using nimbra::device_entry;

extern "C" {

// Matched by address in the registry queries; the string plays no part in the comparison.
const DeviceType AUDIO_CODEC_TYPE = {"audio-codec"};

error_t audio_codec_open(Device* device, const void* config) {
    return device_entry(device, &AudioCodecApi::open, AUDIO_CODEC_TYPE, __func__)(device, config);
}

error_t audio_codec_close(Device* device) {
    return device_entry(device, &AudioCodecApi::close, AUDIO_CODEC_TYPE, __func__)(device);
}

error_t audio_codec_read(Device* device, void* data, size_t size, size_t* bytes_read, TickType_t timeout) {
    const auto entry = device_entry(device, &AudioCodecApi::read, AUDIO_CODEC_TYPE, __func__);
    return entry(device, data, size, bytes_read, timeout);
}

error_t audio_codec_write(Device* device, const void* data, size_t size, size_t* bytes_written, TickType_t timeout) {
    const auto entry = device_entry(device, &AudioCodecApi::write, AUDIO_CODEC_TYPE, __func__);
    return entry(device, data, size, bytes_written, timeout);
}

error_t audio_codec_set_volume(Device* device, int32_t selector, float volume) {
    return device_entry(device, &AudioCodecApi::set_volume, AUDIO_CODEC_TYPE, __func__)(device, selector, volume);
}

error_t audio_codec_get_volume(Device* device, int32_t selector, float* volume) {
    return device_entry(device, &AudioCodecApi::get_volume, AUDIO_CODEC_TYPE, __func__)(device, selector, volume);
}

error_t audio_codec_set_mute(Device* device, int32_t selector, bool mute) {
    return device_entry(device, &AudioCodecApi::set_mute, AUDIO_CODEC_TYPE, __func__)(device, selector, mute);
}

error_t audio_codec_get_mute(Device* device, int32_t selector, bool* mute) {
    return device_entry(device, &AudioCodecApi::get_mute, AUDIO_CODEC_TYPE, __func__)(device, selector, mute);
}

error_t audio_codec_get_native_sample_rate(Device* device, int32_t selector, uint32_t* sample_rate) {
    const auto entry = device_entry(device, &AudioCodecApi::get_native_sample_rate, AUDIO_CODEC_TYPE, __func__);
    return entry(device, selector, sample_rate);
}

error_t audio_codec_get_native_channels(Device* device, int32_t selector, uint8_t* channels) {
    const auto entry = device_entry(device, &AudioCodecApi::get_native_channels, AUDIO_CODEC_TYPE, __func__);
    return entry(device, selector, channels);
}

error_t audio_codec_get_capabilities(Device* device, uint32_t* capabilities) {
    return device_entry(device, &AudioCodecApi::get_capabilities, AUDIO_CODEC_TYPE, __func__)(device, capabilities);
}

error_t audio_codec_get_input_gain_multiplier(Device* device, float* multiplier) {
    const AudioCodecApi* api = device_api<AudioCodecApi>(device, AUDIO_CODEC_TYPE, __func__);
    if (api->get_input_gain_multiplier == nullptr) {
        *multiplier = 1.0f;
        return ERROR_NONE;
    }
    return api->get_input_gain_multiplier(device, multiplier);
}

} // extern "C"
