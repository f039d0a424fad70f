// USB host MIDI: the type object and the forwarding functions.
#include "nimbra/device_types/usb_host_midi.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

const DeviceType USB_HOST_MIDI_TYPE = {"usb-host-midi"};

void usb_midi_set_callback(Device* device, void* context, UsbMidiCallback callback) {
    device_entry(device, &UsbHostMidiApi::set_callback, USB_HOST_MIDI_TYPE, __func__)(device, context, callback);
}

bool usb_midi_is_connected(Device* device) {
    return device_entry(device, &UsbHostMidiApi::is_connected, USB_HOST_MIDI_TYPE, __func__)(device);
}

} // extern "C"
