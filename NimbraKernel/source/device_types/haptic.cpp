// Haptic drivers: the type object and the forwarding functions.
#include "nimbra/device_types/haptic.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Passes waveform, library and playback calls to the HapticApi table of the device's driver. Slot,
// waveform and library numbers are not range-checked, and no order between choosing waveforms and
// starting playback is enforced here.
const DeviceType HAPTIC_TYPE = {"haptic"};

error_t haptic_set_waveform(Device* device, uint8_t slot, uint8_t waveform) {
    return device_entry(device, &HapticApi::set_waveform, HAPTIC_TYPE, __func__)(device, slot, waveform);
}

error_t haptic_select_library(Device* device, uint8_t library) {
    return device_entry(device, &HapticApi::select_library, HAPTIC_TYPE, __func__)(device, library);
}

error_t haptic_start_playback(Device* device) {
    return device_entry(device, &HapticApi::start_playback, HAPTIC_TYPE, __func__)(device);
}

error_t haptic_stop_playback(Device* device) {
    return device_entry(device, &HapticApi::stop_playback, HAPTIC_TYPE, __func__)(device);
}

} // extern "C"
