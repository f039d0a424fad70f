/*
 * The console: standard output and standard error of the program, on UART0
 * (QEMU's serial port, the terminal with -nographic).
 *
 * Until the UART device starts, and whenever writing through it is not
 * possible (before the scheduler runs, in an interrupt, in a fault), the
 * console writes to UART0's registers directly, waiting for each byte. Once
 * the platform's UART driver has set a writer, output goes through the device.
 */
#ifndef PLATFORM_MPS2_AN385_CONSOLE_H
#define PLATFORM_MPS2_AN385_CONSOLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* UART0 of the board and the clock of the peripheral bus. */
#define MPS2_UART0_BASE 0x40004000u
#define MPS2_PERIPHERAL_CLOCK_HZ 25000000u
#define MPS2_CONSOLE_BAUD_RATE 115200u

typedef void (*ConsoleWriter)(void* context, const char* data, size_t length);

/* Enables UART0's transmitter and receiver at the console's baud rate. */
void console_init(void);

/* Writes through the writer when one is set and usable here, else directly. */
void console_write(const char* data, size_t length);

/*
 * Writes to UART0's registers, waiting for each byte (and switching the
 * transmitter on first when it is off); safe in any context.
 */
void console_write_direct(const char* data, size_t length);

/* Sets (or, with null, clears) the writer that console output goes through. */
void console_set_writer(ConsoleWriter writer, void* context);

/* Whether the processor runs an exception or interrupt handler. */
int console_in_handler(void);

#ifdef __cplusplus
}
#endif

#endif
