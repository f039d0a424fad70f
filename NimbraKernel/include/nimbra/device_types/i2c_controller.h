/*
 * I2C controllers: transfers to a device address, and on top of them the
 * register operations every peripheral driver needs (8-bit read-modify-write,
 * 16-bit registers in either byte order, register tables, probing). Addresses
 * are one byte; timeouts are in ticks, portMAX_DELAY waits without limit.
 *
 * The composite operations are separate bus transactions with no lock held:
 * a read-modify-write is not atomic against other users of the bus. They
 * return the first failing driver status unchanged and never log.
 */
#ifndef NIMBRA_DEVICE_TYPES_I2C_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_I2C_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType I2C_CONTROLLER_TYPE;

typedef struct I2cControllerApi {
    error_t (*read)(Device* device, uint8_t address, uint8_t* data, size_t length, TickType_t timeout);
    error_t (*write)(Device* device, uint8_t address, const uint8_t* data, uint16_t length, TickType_t timeout);
    error_t (*write_read)(Device* device, uint8_t address, const uint8_t* write_data, size_t write_length,
                          uint8_t* read_data, size_t read_length, TickType_t timeout);
    error_t (*read_register)(Device* device, uint8_t address, uint8_t reg, uint8_t* data, size_t length,
                             TickType_t timeout);
    error_t (*write_register)(Device* device, uint8_t address, uint8_t reg, const uint8_t* data, uint16_t length,
                              TickType_t timeout);
    /* Optional: probes the address; without it a 2-byte write of zeros probes. */
    error_t (*has_device_at_address)(Device* device, uint8_t address, TickType_t timeout);
} I2cControllerApi;

error_t i2c_controller_read(Device* device, uint8_t address, uint8_t* data, size_t length, TickType_t timeout);
error_t i2c_controller_write(Device* device, uint8_t address, const uint8_t* data, uint16_t length,
                             TickType_t timeout);
/* Writes, then reads in one transaction (repeated start). */
error_t i2c_controller_write_read(Device* device, uint8_t address, const uint8_t* write_data, size_t write_length,
                                  uint8_t* read_data, size_t read_length, TickType_t timeout);
/* Reads `length` bytes starting at register `reg`. */
error_t i2c_controller_read_register(Device* device, uint8_t address, uint8_t reg, uint8_t* data, size_t length,
                                     TickType_t timeout);
/* Writes `length` bytes starting at register `reg`. */
error_t i2c_controller_write_register(Device* device, uint8_t address, uint8_t reg, const uint8_t* data,
                                      uint16_t length, TickType_t timeout);

/* Writes one byte to an 8-bit register. */
error_t i2c_controller_register8_set(Device* device, uint8_t address, uint8_t reg, uint8_t value, TickType_t timeout);
/* Reads one byte of an 8-bit register into *value. */
error_t i2c_controller_register8_get(Device* device, uint8_t address, uint8_t reg, uint8_t* value,
                                     TickType_t timeout);
/* Reads the register and writes it back with the bits of `mask` set; a failed read writes nothing. */
error_t i2c_controller_register8_set_bits(Device* device, uint8_t address, uint8_t reg, uint8_t mask,
                                          TickType_t timeout);
/* Reads the register and writes it back with the bits of `mask` cleared; a failed read writes nothing. */
error_t i2c_controller_register8_reset_bits(Device* device, uint8_t address, uint8_t reg, uint8_t mask,
                                            TickType_t timeout);
/* 16-bit register, low byte first. A failed read leaves *value untouched. */
error_t i2c_controller_register16le_get(Device* device, uint8_t address, uint8_t reg, uint16_t* value,
                                        TickType_t timeout);
error_t i2c_controller_register16le_set(Device* device, uint8_t address, uint8_t reg, uint16_t value,
                                        TickType_t timeout);
/* 16-bit register, high byte first. A failed read leaves *value untouched. */
error_t i2c_controller_register16be_get(Device* device, uint8_t address, uint8_t reg, uint16_t* value,
                                        TickType_t timeout);
error_t i2c_controller_register16be_set(Device* device, uint8_t address, uint8_t reg, uint16_t value,
                                        TickType_t timeout);
/*
 * Writes a table of (register, value) byte pairs, one single-byte register
 * write each, in order; `length` counts bytes. An odd length is
 * ERROR_INVALID_ARGUMENT with nothing written. The first failing write ends
 * the table (the pairs before it stay written) and its status is returned.
 */
error_t i2c_controller_write_register_array(Device* device, uint8_t address, const uint8_t* pairs, uint16_t length,
                                            TickType_t timeout);
/*
 * ERROR_NONE when a device acknowledges `address`: the driver's probe entry
 * when it has one, otherwise the status of a 2-byte write of zeros.
 */
error_t i2c_controller_has_device_at_address(Device* device, uint8_t address, TickType_t timeout);

#ifdef __cplusplus
}
#endif

#endif
