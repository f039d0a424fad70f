/*
 * The debugger's semihosting calls that the platform uses: ending the program
 * with a status (QEMU, started with -semihosting-config enable=on, exits with
 * it) and reading the command line QEMU was given with -append.
 */
#ifndef PLATFORM_MPS2_AN385_SEMIHOSTING_H
#define PLATFORM_MPS2_AN385_SEMIHOSTING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ends the program: the emulator or debugger exits with `status`. */
__attribute__((noreturn)) void semihosting_exit(int status);

/*
 * Copies the command line into `buffer` (NUL-terminated) and returns its
 * length, or -1 when the host gives none or it does not fit.
 */
int semihosting_get_command_line(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
