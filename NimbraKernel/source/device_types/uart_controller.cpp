// UART controllers: the type object and the forwarding functions. Reading up
// to a terminator is in uart_read_until.
#include "nimbra/device_types/uart_controller.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes byte transfers, configuration and open/close requests to the UartControllerApi table of
// the device. Nothing here checks that the port is open before a transfer, so that rule, like the
// buffering, belongs to the driver.
const DeviceType UART_CONTROLLER_TYPE = {"uart-controller"};

// uart_controller_read_until is built on this call and counts a byte for each ERROR_NONE, so a
// driver must have stored one before it reports success.
error_t uart_controller_read_byte(Device* device, uint8_t* byte, TickType_t timeout) {
    return device_api<UartControllerApi>(device)->read_byte(device, byte, timeout);
}

error_t uart_controller_write_byte(Device* device, uint8_t byte, TickType_t timeout) {
    return device_api<UartControllerApi>(device)->write_byte(device, byte, timeout);
}

error_t uart_controller_write_bytes(Device* device, const uint8_t* data, size_t length, TickType_t timeout) {
    return device_api<UartControllerApi>(device)->write_bytes(device, data, length, timeout);
}

// There is no output for a partial count, so after an error the caller cannot tell from this call
// how many bytes arrived; uart_controller_read_until can report that.
error_t uart_controller_read_bytes(Device* device, uint8_t* data, size_t length, TickType_t timeout) {
    return device_api<UartControllerApi>(device)->read_bytes(device, data, length, timeout);
}

error_t uart_controller_get_available(Device* device, size_t* available) {
    return device_api<UartControllerApi>(device)->get_available(device, available);
}

error_t uart_controller_set_config(Device* device, const UartConfig* config) {
    return device_api<UartControllerApi>(device)->set_config(device, config);
}

error_t uart_controller_get_config(Device* device, UartConfig* config) {
    return device_api<UartControllerApi>(device)->get_config(device, config);
}

error_t uart_controller_open(Device* device) {
    return device_api<UartControllerApi>(device)->open(device);
}

error_t uart_controller_close(Device* device) {
    return device_api<UartControllerApi>(device)->close(device);
}

// A plain bool leaves no room for an error code, unlike the other queries here.
bool uart_controller_is_open(Device* device) {
    return device_api<UartControllerApi>(device)->is_open(device);
}

error_t uart_controller_flush_input(Device* device) {
    return device_api<UartControllerApi>(device)->flush_input(device);
}

} // extern "C"
