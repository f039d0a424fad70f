/*
 * UART controllers: byte transfer, configuration, and reading a line up to a
 * terminator within a time budget. Timeouts are in ticks, portMAX_DELAY waits
 * without limit. The basic operations forward to the table of the driver
 * bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_UART_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_UART_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType UART_CONTROLLER_TYPE;

enum {
    UART_PARITY_NONE = 0,
    UART_PARITY_ODD = 1,
    UART_PARITY_EVEN = 2
};

typedef struct UartConfig {
    uint32_t baud_rate;
    /* 5 to 8. */
    uint8_t data_bits;
    /* UART_PARITY_... */
    uint8_t parity;
    /* 1 or 2. */
    uint8_t stop_bits;
    /* RTS/CTS hardware flow control. */
    bool flow_control;
} UartConfig;

typedef struct UartControllerApi {
    error_t (*read_byte)(Device* device, uint8_t* byte, TickType_t timeout);
    error_t (*write_byte)(Device* device, uint8_t byte, TickType_t timeout);
    error_t (*write_bytes)(Device* device, const uint8_t* data, size_t length, TickType_t timeout);
    error_t (*read_bytes)(Device* device, uint8_t* data, size_t length, TickType_t timeout);
    error_t (*get_available)(Device* device, size_t* available);
    error_t (*set_config)(Device* device, const UartConfig* config);
    error_t (*get_config)(Device* device, UartConfig* config);
    error_t (*open)(Device* device);
    error_t (*close)(Device* device);
    bool (*is_open)(Device* device);
    error_t (*flush_input)(Device* device);
} UartControllerApi;

/* Reads one byte, waiting at most `timeout` ticks for it. */
error_t uart_controller_read_byte(Device* device, uint8_t* byte, TickType_t timeout);
error_t uart_controller_write_byte(Device* device, uint8_t byte, TickType_t timeout);
error_t uart_controller_write_bytes(Device* device, const uint8_t* data, size_t length, TickType_t timeout);
/* Whether this waits for all `length` bytes is the controller driver's contract. */
error_t uart_controller_read_bytes(Device* device, uint8_t* data, size_t length, TickType_t timeout);
/* Stores the number of received bytes waiting to be read. */
error_t uart_controller_get_available(Device* device, size_t* available);
error_t uart_controller_set_config(Device* device, const UartConfig* config);
error_t uart_controller_get_config(Device* device, UartConfig* config);
error_t uart_controller_open(Device* device);
error_t uart_controller_close(Device* device);
bool uart_controller_is_open(Device* device);
/* Drops received bytes not yet read. */
error_t uart_controller_flush_input(Device* device);

/*
 * Reads bytes one at a time into `buffer` until `terminator` has been read
 * (it stays in the buffer and is counted) or the buffer is full. The whole
 * read must fit in `timeout` ticks: the first byte may wait all of it, each
 * later byte what is left; portMAX_DELAY waits for every byte without limit.
 *
 * With `add_null_terminator` one byte of the buffer is kept for a NUL, and the
 * bytes read are always followed by one (when buffer_size > 0), whatever the
 * outcome.
 *
 * Returns ERROR_NONE when the terminator was read or the buffer filled,
 * ERROR_TIMEOUT when the budget ran out between bytes, or the status of a
 * failed byte read. `bytes_read`, when not null, receives the number of bytes
 * stored in every case. Reads nothing with a buffer of 0 bytes (1 with
 * `add_null_terminator`).
 */
error_t uart_controller_read_until(Device* device, uint8_t* buffer, size_t buffer_size, uint8_t terminator,
                                   bool add_null_terminator, size_t* bytes_read, TickType_t timeout);

#ifdef __cplusplus
}
#endif

#endif
