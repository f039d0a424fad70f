// Composite I2C operations: register read-modify-write, 16-bit registers,
// register tables and probing, built on the controller's register and write
// transfers. Each is a sequence of separate bus transactions with no lock
// held; temporary buffers are one or two bytes on the stack.
#include "nimbra/device_types/i2c_controller.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Builds register operations out of the plain controller transfers, so they work with any driver
// that provides those. Bit changes read a register, alter the byte and write it back; 16-bit
// access converts between a number and two bytes in the stated order; the table writer issues one
// write per pair. The first failing transfer ends an operation and its status is returned. Every
// transfer receives the full timeout, so an operation of several transfers can take longer than
// one timeout.
error_t i2c_controller_register8_set(Device* device, uint8_t address, uint8_t reg, uint8_t value,
                                     TickType_t timeout) {
    return i2c_controller_write_register(device, address, reg, &value, 1, timeout);
}

error_t i2c_controller_register8_get(Device* device, uint8_t address, uint8_t reg, uint8_t* value,
                                     TickType_t timeout) {
    return i2c_controller_read_register(device, address, reg, value, 1, timeout);
}

// Bits outside the mask keep the value just read: 0x12 with mask 0x05 becomes 0x17. Callers that
// share a register must serialise these calls, because a change landing between the read and the
// write is overwritten.
error_t i2c_controller_register8_set_bits(Device* device, uint8_t address, uint8_t reg, uint8_t mask,
                                          TickType_t timeout) {
    uint8_t value = 0;
    const error_t read_status = i2c_controller_read_register(device, address, reg, &value, 1, timeout);
    // Without this return, the initial 0 would be written back with the mask and clear the other
    // bits.
    if (read_status != ERROR_NONE) return read_status;
    value |= mask;
    return i2c_controller_write_register(device, address, reg, &value, 1, timeout);
}

error_t i2c_controller_register8_reset_bits(Device* device, uint8_t address, uint8_t reg, uint8_t mask,
                                            TickType_t timeout) {
    uint8_t value = 0;
    const error_t read_status = i2c_controller_read_register(device, address, reg, &value, 1, timeout);
    if (read_status != ERROR_NONE) return read_status;
    // The complement is computed as an int, so the cast cuts it back to a byte: mask 0x05 gives
    // 0xFA, and 0x17 becomes 0x12.
    value &= static_cast<uint8_t>(~mask);
    return i2c_controller_write_register(device, address, reg, &value, 1, timeout);
}

// The low byte comes first: bytes 0x34, 0x12 give 0x1234. On failure the caller's value is left
// unchanged.
error_t i2c_controller_register16le_get(Device* device, uint8_t address, uint8_t reg, uint16_t* value,
                                        TickType_t timeout) {
    uint8_t bytes[2] = {0, 0};
    const error_t status = i2c_controller_read_register(device, address, reg, bytes, 2, timeout);
    if (status != ERROR_NONE) return status;
    *value = static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
    return ERROR_NONE;
}

error_t i2c_controller_register16le_set(Device* device, uint8_t address, uint8_t reg, uint16_t value,
                                        TickType_t timeout) {
    // 0x1234 is sent as 0x34, 0x12.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    return i2c_controller_write_register(device, address, reg, bytes, 2, timeout);
}

// The high byte comes first: bytes 0x12, 0x34 give 0x1234. The output is written only after a
// successful read.
error_t i2c_controller_register16be_get(Device* device, uint8_t address, uint8_t reg, uint16_t* value,
                                        TickType_t timeout) {
    uint8_t bytes[2] = {0, 0};
    const error_t status = i2c_controller_read_register(device, address, reg, bytes, 2, timeout);
    if (status != ERROR_NONE) return status;
    *value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return ERROR_NONE;
}

error_t i2c_controller_register16be_set(Device* device, uint8_t address, uint8_t reg, uint16_t value,
                                        TickType_t timeout) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
    return i2c_controller_write_register(device, address, reg, bytes, 2, timeout);
}

// The length counts bytes, not pairs: 0x10, 0x01, 0x20, 0x02 has length 4 and writes two
// registers. A length of 0 succeeds without touching the bus.
error_t i2c_controller_write_register_array(Device* device, uint8_t address, const uint8_t* pairs, uint16_t length,
                                            TickType_t timeout) {
    // A half pair would leave the table's last register without a value.
    if (length % 2 != 0) return ERROR_INVALID_ARGUMENT;
    // The even length also keeps the 16-bit index from wrapping: it stops at 65534 at the latest,
    // whereas a limit of 65535 would never be reached in steps of two.
    for (uint16_t i = 0; i < length; i += 2) {
        const error_t status = i2c_controller_write_register(device, address, pairs[i], &pairs[i + 1], 1, timeout);
        // Pairs already written stay in effect; nothing is rolled back.
        if (status != ERROR_NONE) return status;
    }
    return ERROR_NONE;
}

error_t i2c_controller_has_device_at_address(Device* device, uint8_t address, TickType_t timeout) {
    const I2cControllerApi* api = device_api<I2cControllerApi>(device, I2C_CONTROLLER_TYPE, __func__);
    if (api->has_device_at_address != nullptr) return api->has_device_at_address(device, address, timeout);
    // A device that is present acknowledges the write.
    const uint8_t zeros[2] = {0, 0};
    return i2c_controller_write(device, address, zeros, 2, timeout);
}

} // extern "C"
