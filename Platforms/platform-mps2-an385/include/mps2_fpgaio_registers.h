/*
 * Register accessor of the MPS2 FPGA I/O block: the user LEDs and the push
 * buttons. The GPIO driver reaches them only through these two functions: on
 * the device they are plain volatile accesses (mps2_fpgaio_registers.c); the
 * host tests link a register fake in their place.
 */
#ifndef PLATFORM_MPS2_AN385_FPGAIO_REGISTERS_H
#define PLATFORM_MPS2_AN385_FPGAIO_REGISTERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Register offsets from the block's base address. */
typedef enum Mps2FpgaioRegister {
    /* One bit per LED, read and write. */
    MPS2_FPGAIO_LED0 = 0x00,
    /* One bit per button, read only: 1 while pressed. */
    MPS2_FPGAIO_BUTTON = 0x08
} Mps2FpgaioRegister;

uint32_t mps2_fpgaio_read(uintptr_t base, Mps2FpgaioRegister reg);
void mps2_fpgaio_write(uintptr_t base, Mps2FpgaioRegister reg, uint32_t value);

#ifdef __cplusplus
}
#endif

#endif
