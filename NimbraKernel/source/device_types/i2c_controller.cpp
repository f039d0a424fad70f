// I2C controllers: the type object and the forwarding functions of the
// controller's transfers. The register operations built on them are in
// i2c_composite.
#include "nimbra/device_types/i2c_controller.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Hands each transfer to the I2cControllerApi table of the device's driver and returns its status.
// The register read and write here are the base for the composite operations, which call these
// functions rather than the table, so a change in their behaviour reaches those too. Addresses,
// lengths and buffers are passed on unexamined.
const DeviceType I2C_CONTROLLER_TYPE = {"i2c-controller"};

error_t i2c_controller_read(Device* device, uint8_t address, uint8_t* data, size_t length, TickType_t timeout) {
    const auto entry = device_entry(device, &I2cControllerApi::read, I2C_CONTROLLER_TYPE, __func__);
    return entry(device, address, data, length, timeout);
}

error_t i2c_controller_write(Device* device, uint8_t address, const uint8_t* data, uint16_t length,
                             TickType_t timeout) {
    const auto entry = device_entry(device, &I2cControllerApi::write, I2C_CONTROLLER_TYPE, __func__);
    return entry(device, address, data, length, timeout);
}

error_t i2c_controller_write_read(Device* device, uint8_t address, const uint8_t* write_data, size_t write_length,
                                  uint8_t* read_data, size_t read_length, TickType_t timeout) {
    const auto entry = device_entry(device, &I2cControllerApi::write_read, I2C_CONTROLLER_TYPE, __func__);
    return entry(device, address, write_data, write_length, read_data, read_length, timeout);
}

error_t i2c_controller_read_register(Device* device, uint8_t address, uint8_t reg, uint8_t* data, size_t length,
                                     TickType_t timeout) {
    const auto entry = device_entry(device, &I2cControllerApi::read_register, I2C_CONTROLLER_TYPE, __func__);
    return entry(device, address, reg, data, length, timeout);
}

error_t i2c_controller_write_register(Device* device, uint8_t address, uint8_t reg, const uint8_t* data,
                                      uint16_t length, TickType_t timeout) {
    const auto entry = device_entry(device, &I2cControllerApi::write_register, I2C_CONTROLLER_TYPE, __func__);
    return entry(device, address, reg, data, length, timeout);
}

} // extern "C"
