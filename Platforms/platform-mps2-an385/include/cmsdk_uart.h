/*
 * CMSDK APB UART driver ("cmsdk_uart", compatible "arm,cmsdk-uart"): the UART
 * controller device type on the UARTs of the MPS2 board. 8 data bits, no
 * parity, 1 stop bit, no flow control; the baud rate is the peripheral clock
 * divided by a whole divider of at least 16. Transfers are polled: a task
 * waiting for the transmitter or for a byte sleeps one tick between looks;
 * timeouts are in ticks, portMAX_DELAY waits without limit. The receiver
 * holds one byte, so bytes that arrive while nobody reads are lost (the
 * overrun is counted, see cmsdk_uart_get_overruns).
 *
 * The device's configuration is a CmsdkUartDeviceConfig. A started device is
 * open at the configured baud rate. The transmitter and the receiver have a
 * lock each (a write_bytes or read_bytes stays whole; a task waiting for input
 * does not hold up output); open, close and set_config take both.
 *
 * With `console` set, the board's console output (stdout, stderr, the log)
 * goes through this device while it is started, and straight to the
 * registers while it is closed (close leaves the console's transmitter on).
 *
 * The driver comes with platform_mps2_an385_module.
 */
#ifndef PLATFORM_MPS2_AN385_CMSDK_UART_H
#define PLATFORM_MPS2_AN385_CMSDK_UART_H

#include "nimbra/device.h"
#include "nimbra/driver.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CmsdkUartDeviceConfig {
    /* Address of the UART's registers (UART0: 0x40004000). */
    uintptr_t base;
    /* Peripheral clock in Hz (25 MHz on the AN385). */
    uint32_t clock_hz;
    /* Baud rate at start. */
    uint32_t baud_rate;
    /* Console output goes through this device while it is started. */
    bool console;
} CmsdkUartDeviceConfig;

/*
 * Start: ERROR_INVALID_ARGUMENT without a configuration or with a baud rate
 * the clock cannot divide to (divider below 16 or 0), ERROR_OUT_OF_MEMORY
 * when the device's state cannot be made. set_config gives
 * ERROR_NOT_SUPPORTED for anything but 8N1 without flow control and
 * ERROR_INVALID_ARGUMENT for such a baud rate. Reads and writes on a closed
 * device give ERROR_INVALID_STATE.
 */
extern Driver cmsdk_uart_driver;

/* Receiver overruns seen since start (bytes lost); 0 for a device not started. */
uint32_t cmsdk_uart_get_overruns(Device* device);

#ifdef __cplusplus
}
#endif

#endif
