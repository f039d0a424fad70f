// The FPGA I/O block's registers on the device: word accesses at base + offset.
#include "mps2_fpgaio_registers.h"

uint32_t mps2_fpgaio_read(uintptr_t base, Mps2FpgaioRegister reg) {
    return *(volatile uint32_t*)(base + (uintptr_t)reg);
}

void mps2_fpgaio_write(uintptr_t base, Mps2FpgaioRegister reg, uint32_t value) {
    *(volatile uint32_t*)(base + (uintptr_t)reg) = value;
}
