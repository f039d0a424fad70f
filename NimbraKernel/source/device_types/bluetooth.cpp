// Bluetooth radios: the type object, the find-first function and the
// forwarding functions.
#include "nimbra/device_types/bluetooth.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_entry;

// The event record is handed to drivers by value; its size is part of the interface.
static_assert(sizeof(BluetoothEvent) == BLUETOOTH_EVENT_SIZE);

extern "C" {

// Routes radio, scan, pairing, connection and event calls to the BluetoothApi table of the
// device's driver, and returns what the driver returns. The lookup searches the device registry
// with the address of this type object; the device it yields is then the first argument of the
// other functions. The table is fetched again on every call and no state is held here, so
// callbacks and pairings are entirely the driver's to keep.
const DeviceType BLUETOOTH_TYPE = {"bluetooth"};

// Null when no started device of this type exists; test for it, because the forwarding functions
// do not. With a stopped device added first and a started one second, the walk skips the first and
// returns the second.
Device* bluetooth_find_first_ready_device(void) {
    return nimbra::find_first_ready(&BLUETOOTH_TYPE);
}

error_t bluetooth_get_radio_state(Device* device, BluetoothRadioState* state) {
    return device_entry(device, &BluetoothApi::get_radio_state, BLUETOOTH_TYPE, __func__)(device, state);
}

error_t bluetooth_set_radio_enabled(Device* device, bool enabled) {
    return device_entry(device, &BluetoothApi::set_radio_enabled, BLUETOOTH_TYPE, __func__)(device, enabled);
}

error_t bluetooth_scan_start(Device* device) {
    return device_entry(device, &BluetoothApi::scan_start, BLUETOOTH_TYPE, __func__)(device);
}

error_t bluetooth_scan_stop(Device* device) {
    return device_entry(device, &BluetoothApi::scan_stop, BLUETOOTH_TYPE, __func__)(device);
}

bool bluetooth_is_scanning(Device* device) {
    return device_entry(device, &BluetoothApi::is_scanning, BLUETOOTH_TYPE, __func__)(device);
}

error_t bluetooth_pair(Device* device, const BluetoothAddress* peer) {
    return device_entry(device, &BluetoothApi::pair, BLUETOOTH_TYPE, __func__)(device, peer);
}

error_t bluetooth_unpair(Device* device, const BluetoothAddress* peer) {
    return device_entry(device, &BluetoothApi::unpair, BLUETOOTH_TYPE, __func__)(device, peer);
}

error_t bluetooth_get_paired_peers(Device* device, BluetoothAddress* peers, size_t* count) {
    return device_entry(device, &BluetoothApi::get_paired_peers, BLUETOOTH_TYPE, __func__)(device, peers, count);
}

error_t bluetooth_connect(Device* device, const BluetoothAddress* peer, int32_t profile) {
    return device_entry(device, &BluetoothApi::connect, BLUETOOTH_TYPE, __func__)(device, peer, profile);
}

error_t bluetooth_disconnect(Device* device, const BluetoothAddress* peer, int32_t profile) {
    return device_entry(device, &BluetoothApi::disconnect, BLUETOOTH_TYPE, __func__)(device, peer, profile);
}

error_t bluetooth_add_event_callback(Device* device, void* context, BluetoothEventCallback callback) {
    return device_entry(device, &BluetoothApi::add_event_callback, BLUETOOTH_TYPE, __func__)(device, context, callback);
}

error_t bluetooth_remove_event_callback(Device* device, BluetoothEventCallback callback) {
    return device_entry(device, &BluetoothApi::remove_event_callback, BLUETOOTH_TYPE, __func__)(device, callback);
}

error_t bluetooth_set_device_name(Device* device, const char* name) {
    return device_entry(device, &BluetoothApi::set_device_name, BLUETOOTH_TYPE, __func__)(device, name);
}

error_t bluetooth_get_device_name(Device* device, char* name, size_t name_size) {
    return device_entry(device, &BluetoothApi::get_device_name, BLUETOOTH_TYPE, __func__)(device, name, name_size);
}

void bluetooth_set_hid_host_active(Device* device, bool active) {
    device_entry(device, &BluetoothApi::set_hid_host_active, BLUETOOTH_TYPE, __func__)(device, active);
}

void bluetooth_fire_event(Device* device, BluetoothEvent event) {
    device_entry(device, &BluetoothApi::fire_event, BLUETOOTH_TYPE, __func__)(device, event);
}

} // extern "C"
