// The console on UART0: direct register writes, or the UART device's writer.
#include "console.h"

#include "cmsdk_uart_registers.h"

#include <FreeRTOS.h>
#include <task.h>

static volatile ConsoleWriter console_writer;
static void* volatile console_writer_context;

void console_init(void) {
    cmsdk_uart_write(MPS2_UART0_BASE, CMSDK_UART_BAUDDIV, MPS2_PERIPHERAL_CLOCK_HZ / MPS2_CONSOLE_BAUD_RATE);
    cmsdk_uart_write(MPS2_UART0_BASE, CMSDK_UART_CTRL, CMSDK_UART_CTRL_TX_ENABLE | CMSDK_UART_CTRL_RX_ENABLE);
}

int console_in_handler(void) {
    uint32_t ipsr;
    __asm__ volatile("mrs %0, ipsr" : "=r"(ipsr));
    return ipsr != 0;
}

void console_write_direct(const char* data, size_t length) {
    // A transmitter someone switched off would never drain: a fault report
    // must not wait for ever.
    const uint32_t control = cmsdk_uart_read(MPS2_UART0_BASE, CMSDK_UART_CTRL);
    if ((control & CMSDK_UART_CTRL_TX_ENABLE) == 0) {
        cmsdk_uart_write(MPS2_UART0_BASE, CMSDK_UART_CTRL, control | CMSDK_UART_CTRL_TX_ENABLE);
    }
    for (size_t i = 0; i < length; i++) {
        while ((cmsdk_uart_read(MPS2_UART0_BASE, CMSDK_UART_STATE) & CMSDK_UART_STATE_TX_FULL) != 0) {
        }
        cmsdk_uart_write(MPS2_UART0_BASE, CMSDK_UART_DATA, (uint8_t)data[i]);
    }
}

void console_set_writer(ConsoleWriter writer, void* context) {
    // The context first: a task that sees the new writer sees its context.
    console_writer = NULL;
    console_writer_context = context;
    console_writer = writer;
}

void console_write(const char* data, size_t length) {
    const ConsoleWriter writer = console_writer;
    if (writer != NULL && !console_in_handler() && xTaskGetSchedulerState() == taskSCHEDULER_RUNNING) {
        writer(console_writer_context, data, length);
    } else {
        console_write_direct(data, length);
    }
}
