/*
 * Register accessor of the CMSDK APB UART. The driver reaches the UART's
 * registers only through these two functions: on the device they are plain
 * volatile accesses (cmsdk_uart_registers.c); the host tests link a register
 * fake in their place.
 */
#ifndef PLATFORM_MPS2_AN385_CMSDK_UART_REGISTERS_H
#define PLATFORM_MPS2_AN385_CMSDK_UART_REGISTERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Register offsets from the UART's base address. */
typedef enum CmsdkUartRegister {
    CMSDK_UART_DATA = 0x00,
    CMSDK_UART_STATE = 0x04,
    CMSDK_UART_CTRL = 0x08,
    CMSDK_UART_INTSTATUS = 0x0C,
    CMSDK_UART_BAUDDIV = 0x10
} CmsdkUartRegister;

/* STATE bits; the overrun bits are cleared by writing 1. */
#define CMSDK_UART_STATE_TX_FULL    0x1u
#define CMSDK_UART_STATE_RX_FULL    0x2u
#define CMSDK_UART_STATE_TX_OVERRUN 0x4u
#define CMSDK_UART_STATE_RX_OVERRUN 0x8u

/* CTRL bits. */
#define CMSDK_UART_CTRL_TX_ENABLE 0x1u
#define CMSDK_UART_CTRL_RX_ENABLE 0x2u

/* The smallest divider the UART accepts. */
#define CMSDK_UART_MIN_BAUDDIV 16u

uint32_t cmsdk_uart_read(uintptr_t base, CmsdkUartRegister reg);
void cmsdk_uart_write(uintptr_t base, CmsdkUartRegister reg, uint32_t value);

#ifdef __cplusplus
}
#endif

#endif
