// Bluetooth HID device profile: the type object, the find-first function and
// the forwarding functions.
#include "nimbra/device_types/bluetooth_hid_device.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_api;

extern "C" {

// Finds a started HID device in the registry and passes start, stop and report calls on to its
// driver's BluetoothHidDeviceApi table. Nothing here records whether the profile was started or a
// peer is connected, so a send made too early is not stopped at this level but answered by the
// driver.
const DeviceType BLUETOOTH_HID_DEVICE_TYPE = {"bluetooth-hid-device"};

// Null when no device of this type is started. The result must be tested before it is handed to
// the functions below, which dereference the driver's table at once.
Device* bluetooth_hid_device_get_device(void) {
    return nimbra::find_first_ready(&BLUETOOTH_HID_DEVICE_TYPE);
}

error_t bluetooth_hid_device_start(Device* device, int32_t mode) {
    return device_api<BluetoothHidDeviceApi>(device)->start(device, mode);
}

error_t bluetooth_hid_device_stop(Device* device) {
    return device_api<BluetoothHidDeviceApi>(device)->stop(device);
}

error_t bluetooth_hid_device_send_key(Device* device, uint8_t modifiers, uint8_t keycode) {
    return device_api<BluetoothHidDeviceApi>(device)->send_key(device, modifiers, keycode);
}

// The report is forwarded as raw bytes with its length; neither its layout nor its size is
// examined on the way.
error_t bluetooth_hid_device_send_keyboard(Device* device, const uint8_t* report, size_t length) {
    return device_api<BluetoothHidDeviceApi>(device)->send_keyboard(device, report, length);
}

error_t bluetooth_hid_device_send_consumer(Device* device, const uint8_t* report, size_t length) {
    return device_api<BluetoothHidDeviceApi>(device)->send_consumer(device, report, length);
}

error_t bluetooth_hid_device_send_mouse(Device* device, const uint8_t* report, size_t length) {
    return device_api<BluetoothHidDeviceApi>(device)->send_mouse(device, report, length);
}

error_t bluetooth_hid_device_send_gamepad(Device* device, const uint8_t* report, size_t length) {
    return device_api<BluetoothHidDeviceApi>(device)->send_gamepad(device, report, length);
}

bool bluetooth_hid_device_is_connected(Device* device) {
    return device_api<BluetoothHidDeviceApi>(device)->is_connected(device);
}

} // extern "C"
