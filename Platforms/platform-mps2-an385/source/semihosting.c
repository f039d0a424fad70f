// Semihosting through the Thumb breakpoint 0xAB: the operation in r0, the
// address of its argument block in r1, the result back in r0.
#include "semihosting.h"

#include <stdint.h>

enum {
    SYS_GET_CMDLINE = 0x15,
    SYS_EXIT_EXTENDED = 0x20,
    ADP_STOPPED_APPLICATION_EXIT = 0x20026
};

static int semihosting_call(uint32_t operation, void* argument) {
    register uint32_t r0 __asm__("r0") = operation;
    register void* r1 __asm__("r1") = argument;
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return (int)r0;
}

void semihosting_exit(int status) {
    // The extended form carries the status; the plain one only says "stopped".
    uint32_t block[2] = {ADP_STOPPED_APPLICATION_EXIT, (uint32_t)status};
    semihosting_call(SYS_EXIT_EXTENDED, block);
    for (;;) {
        __asm__ volatile("wfi");
    }
}

int semihosting_get_command_line(char* buffer, size_t size) {
    uint32_t block[2] = {(uint32_t)(uintptr_t)buffer, (uint32_t)size};
    if (size == 0 || semihosting_call(SYS_GET_CMDLINE, block) != 0) return -1;
    return (int)block[1];
}
