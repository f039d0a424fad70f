// The CMSDK UART's registers on the device: word accesses at base + offset.
#include "cmsdk_uart_registers.h"

uint32_t cmsdk_uart_read(uintptr_t base, CmsdkUartRegister reg) {
    return *(volatile uint32_t*)(base + (uintptr_t)reg);
}

void cmsdk_uart_write(uintptr_t base, CmsdkUartRegister reg, uint32_t value) {
    *(volatile uint32_t*)(base + (uintptr_t)reg) = value;
}
