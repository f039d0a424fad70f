// Haptic drivers: the type object and the forwarding functions.
#include "nimbra/device_types/haptic.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes waveform, library and playback calls to the HapticApi table of the device's driver. Slot,
// waveform and library numbers are not range-checked, and no order between choosing waveforms and
// starting playback is enforced here.
const DeviceType HAPTIC_TYPE = {"haptic"};

error_t haptic_set_waveform(Device* device, uint8_t slot, uint8_t waveform) {
    return device_api<HapticApi>(device)->set_waveform(device, slot, waveform);
}

error_t haptic_select_library(Device* device, uint8_t library) {
    return device_api<HapticApi>(device)->select_library(device, library);
}

error_t haptic_start_playback(Device* device) {
    return device_api<HapticApi>(device)->start_playback(device);
}

error_t haptic_stop_playback(Device* device) {
    return device_api<HapticApi>(device)->stop_playback(device);
}

} // extern "C"
