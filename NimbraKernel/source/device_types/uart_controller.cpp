// UART controllers: the type object and the forwarding functions. Reading up
// to a terminator is in uart_read_until.
#include "nimbra/device_types/uart_controller.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Public entry points for UART controllers, covering transfers, configuration, opening and
// closing. Each call goes through device_entry to the matching UartControllerApi member, with its
// arguments unchanged. uart_controller_read_until builds on the single-byte read here, so a driver
// needs no line reading of its own.
const DeviceType UART_CONTROLLER_TYPE = {"uart-controller"};

// uart_controller_read_until calls this once per byte with the ticks left: of a timeout of 100
// with 30 elapsed, the next wait is 70. A status other than ERROR_NONE ends that line, and the
// byte is not counted.
error_t uart_controller_read_byte(Device* device, uint8_t* byte, TickType_t timeout) {
    return device_entry(device, &UartControllerApi::read_byte, UART_CONTROLLER_TYPE, __func__)(device, byte, timeout);
}

error_t uart_controller_write_byte(Device* device, uint8_t byte, TickType_t timeout) {
    return device_entry(device, &UartControllerApi::write_byte, UART_CONTROLLER_TYPE, __func__)(device, byte, timeout);
}

error_t uart_controller_write_bytes(Device* device, const uint8_t* data, size_t length, TickType_t timeout) {
    const auto entry = device_entry(device, &UartControllerApi::write_bytes, UART_CONTROLLER_TYPE, __func__);
    return entry(device, data, length, timeout);
}

// No count is returned, so after an error this call alone does not tell how many bytes reached
// data.
error_t uart_controller_read_bytes(Device* device, uint8_t* data, size_t length, TickType_t timeout) {
    const auto entry = device_entry(device, &UartControllerApi::read_bytes, UART_CONTROLLER_TYPE, __func__);
    return entry(device, data, length, timeout);
}

// The count and the status are separate, so zero bytes waiting can be told from a failed query.
error_t uart_controller_get_available(Device* device, size_t* available) {
    return device_entry(device, &UartControllerApi::get_available, UART_CONTROLLER_TYPE, __func__)(device, available);
}

error_t uart_controller_set_config(Device* device, const UartConfig* config) {
    return device_entry(device, &UartControllerApi::set_config, UART_CONTROLLER_TYPE, __func__)(device, config);
}

error_t uart_controller_get_config(Device* device, UartConfig* config) {
    return device_entry(device, &UartControllerApi::get_config, UART_CONTROLLER_TYPE, __func__)(device, config);
}

error_t uart_controller_open(Device* device) {
    return device_entry(device, &UartControllerApi::open, UART_CONTROLLER_TYPE, __func__)(device);
}

error_t uart_controller_close(Device* device) {
    return device_entry(device, &UartControllerApi::close, UART_CONTROLLER_TYPE, __func__)(device);
}

bool uart_controller_is_open(Device* device) {
    return device_entry(device, &UartControllerApi::is_open, UART_CONTROLLER_TYPE, __func__)(device);
}

error_t uart_controller_flush_input(Device* device) {
    return device_entry(device, &UartControllerApi::flush_input, UART_CONTROLLER_TYPE, __func__)(device);
}

} // extern "C"
