/*
 * Turns an error code into a short fixed text for messages, with a fallback for codes it does not
 * list.
 */
#include "nimbra/error.h"

// The texts are string literals, so the caller must not free them and may keep the pointer. A new
// code reads as "unknown" until it gets a case here.
extern "C" const char* error_to_string(error_t code) {
    switch (code) {
        case ERROR_NONE: return "no error";
        case ERROR_UNDEFINED: return "undefined";
        case ERROR_INVALID_STATE: return "invalid state";
        case ERROR_INVALID_ARGUMENT: return "invalid argument";
        case ERROR_MISSING_PARAMETER: return "missing parameter";
        case ERROR_NOT_FOUND: return "not found";
        case ERROR_ISR_STATUS: return "ISR status";
        case ERROR_RESOURCE: return "resource";
        case ERROR_TIMEOUT: return "timeout";
        case ERROR_OUT_OF_MEMORY: return "out of memory";
        case ERROR_NOT_SUPPORTED: return "not supported";
        case ERROR_NOT_ALLOWED: return "not allowed";
        case ERROR_BUFFER_OVERFLOW: return "buffer overflow";
        case ERROR_RESOURCE_BUSY: return "resource busy";
        default: return "unknown";
    }
}
