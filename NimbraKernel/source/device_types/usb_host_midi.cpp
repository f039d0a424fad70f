// USB host MIDI: the type object and the forwarding functions.
#include "nimbra/device_types/usb_host_midi.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

const DeviceType USB_HOST_MIDI_TYPE = {"usb-host-midi"};

void usb_midi_set_callback(Device* device, void* context, UsbMidiCallback callback) {
    device_api<UsbHostMidiApi>(device)->set_callback(device, context, callback);
}

bool usb_midi_is_connected(Device* device) {
    return device_api<UsbHostMidiApi>(device)->is_connected(device);
}

} // extern "C"
