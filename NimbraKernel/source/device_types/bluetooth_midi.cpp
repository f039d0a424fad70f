// Bluetooth MIDI profile: the type object, the find-first function and the
// forwarding functions.
#include "nimbra/device_types/bluetooth_midi.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_entry;

extern "C" {

// Looks up a started MIDI device and forwards start, stop, send and connection queries to its
// driver, keeping no state between calls. The bytes to send are not parsed or split into messages
// here.
const DeviceType BLUETOOTH_MIDI_TYPE = {"bluetooth-midi"};

// Null when none is started, which callers must test before using the result.
Device* bluetooth_midi_get_device(void) {
    return nimbra::find_first_ready(&BLUETOOTH_MIDI_TYPE);
}

error_t bluetooth_midi_start(Device* device) {
    return device_entry(device, &BluetoothMidiApi::start, BLUETOOTH_MIDI_TYPE, __func__)(device);
}

error_t bluetooth_midi_stop(Device* device) {
    return device_entry(device, &BluetoothMidiApi::stop, BLUETOOTH_MIDI_TYPE, __func__)(device);
}

error_t bluetooth_midi_send(Device* device, const uint8_t* data, size_t length) {
    return device_entry(device, &BluetoothMidiApi::send, BLUETOOTH_MIDI_TYPE, __func__)(device, data, length);
}

bool bluetooth_midi_is_connected(Device* device) {
    return device_entry(device, &BluetoothMidiApi::is_connected, BLUETOOTH_MIDI_TYPE, __func__)(device);
}

} // extern "C"
