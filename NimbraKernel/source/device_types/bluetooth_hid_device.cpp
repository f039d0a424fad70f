// Bluetooth HID device profile: the type object, the find-first function and
// the forwarding functions.
#include "nimbra/device_types/bluetooth_hid_device.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_entry;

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
    return device_entry(device, &BluetoothHidDeviceApi::start, BLUETOOTH_HID_DEVICE_TYPE, __func__)(device, mode);
}

error_t bluetooth_hid_device_stop(Device* device) {
    return device_entry(device, &BluetoothHidDeviceApi::stop, BLUETOOTH_HID_DEVICE_TYPE, __func__)(device);
}

error_t bluetooth_hid_device_send_key(Device* device, uint8_t modifiers, uint8_t keycode) {
    const auto entry = device_entry(device, &BluetoothHidDeviceApi::send_key, BLUETOOTH_HID_DEVICE_TYPE, __func__);
    return entry(device, modifiers, keycode);
}

error_t bluetooth_hid_device_send_keyboard(Device* device, const uint8_t* report, size_t length) {
    const auto entry = device_entry(device, &BluetoothHidDeviceApi::send_keyboard, BLUETOOTH_HID_DEVICE_TYPE, __func__);
    return entry(device, report, length);
}

error_t bluetooth_hid_device_send_consumer(Device* device, const uint8_t* report, size_t length) {
    const auto entry = device_entry(device, &BluetoothHidDeviceApi::send_consumer, BLUETOOTH_HID_DEVICE_TYPE, __func__);
    return entry(device, report, length);
}

error_t bluetooth_hid_device_send_mouse(Device* device, const uint8_t* report, size_t length) {
    const auto entry = device_entry(device, &BluetoothHidDeviceApi::send_mouse, BLUETOOTH_HID_DEVICE_TYPE, __func__);
    return entry(device, report, length);
}

error_t bluetooth_hid_device_send_gamepad(Device* device, const uint8_t* report, size_t length) {
    const auto entry = device_entry(device, &BluetoothHidDeviceApi::send_gamepad, BLUETOOTH_HID_DEVICE_TYPE, __func__);
    return entry(device, report, length);
}

bool bluetooth_hid_device_is_connected(Device* device) {
    return device_entry(device, &BluetoothHidDeviceApi::is_connected, BLUETOOTH_HID_DEVICE_TYPE, __func__)(device);
}

} // extern "C"
