/*
 * Status codes. Nearly every kernel and service operation returns one;
 * 0 (ERROR_NONE) means success. The codes are plain integer constants.
 */
#ifndef NIMBRA_ERROR_H
#define NIMBRA_ERROR_H

#include <stdint.h>
#if defined(__has_include)
#if __has_include(<newlib.h>)
#include <newlib.h>
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A signed 32-bit status. newlib's <errno.h> already declares error_t as int
 * (32 bits on every target it serves); the same declaration here keeps both
 * valid in one unit, whichever comes first.
 */
#if defined(__NEWLIB__)
typedef int error_t;
#else
typedef int32_t error_t;
#endif

#define ERROR_NONE              0
#define ERROR_UNDEFINED         1
#define ERROR_INVALID_STATE     2
#define ERROR_INVALID_ARGUMENT  3
#define ERROR_MISSING_PARAMETER 4
#define ERROR_NOT_FOUND         5
#define ERROR_ISR_STATUS        6
#define ERROR_RESOURCE          7
#define ERROR_TIMEOUT           8
#define ERROR_OUT_OF_MEMORY     9
#define ERROR_NOT_SUPPORTED     10
#define ERROR_NOT_ALLOWED       11
#define ERROR_BUFFER_OVERFLOW   12
/* 13 is not assigned. */
#define ERROR_RESOURCE_BUSY     14

/*
 * Returns a short English text for `code` ("no error", "timeout", ...), or
 * "unknown" for a value that names no code. Never null; the text is static.
 */
const char* error_to_string(error_t code);

#ifdef __cplusplus
}
#endif

#endif
