// Bluetooth serial profile: the type object, the find-first function and the
// forwarding functions.
#include "nimbra/device_types/bluetooth_serial.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_entry;

extern "C" {

// Looks up a started serial device and passes its byte stream to and from the driver's
// BluetoothSerialApi table. Nothing is buffered or retried here, so a transfer shorter than asked
// for is the caller's to notice from the byte count and to continue.
const DeviceType BLUETOOTH_SERIAL_TYPE = {"bluetooth-serial"};

// Null when no device of this type is started; test it before forwarding.
Device* bluetooth_serial_get_device(void) {
    return nimbra::find_first_ready(&BLUETOOTH_SERIAL_TYPE);
}

error_t bluetooth_serial_start(Device* device) {
    return device_entry(device, &BluetoothSerialApi::start, BLUETOOTH_SERIAL_TYPE, __func__)(device);
}

error_t bluetooth_serial_stop(Device* device) {
    return device_entry(device, &BluetoothSerialApi::stop, BLUETOOTH_SERIAL_TYPE, __func__)(device);
}

error_t bluetooth_serial_write(Device* device, const uint8_t* data, size_t length, size_t* bytes_written) {
    const auto entry = device_entry(device, &BluetoothSerialApi::write, BLUETOOTH_SERIAL_TYPE, __func__);
    return entry(device, data, length, bytes_written);
}

error_t bluetooth_serial_read(Device* device, uint8_t* data, size_t length, size_t* bytes_read) {
    const auto entry = device_entry(device, &BluetoothSerialApi::read, BLUETOOTH_SERIAL_TYPE, __func__);
    return entry(device, data, length, bytes_read);
}

bool bluetooth_serial_is_connected(Device* device) {
    return device_entry(device, &BluetoothSerialApi::is_connected, BLUETOOTH_SERIAL_TYPE, __func__)(device);
}

} // extern "C"
