/*
 * The kernel's fatal check. A check whose condition is false writes
 *   "Check failed: <condition>\n\tat <file>:<line>"
 * at error level under the tag "Error" and ends the process through __crash.
 * The condition text is the argument after macro expansion.
 *
 * Public headers use NIMBRA_CHECK; kernel sources use the short form `check`
 * from nimbra/check.h.
 */
#ifndef NIMBRA_CRASH_H
#define NIMBRA_CRASH_H

#include "nimbra/log.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Logs "Task: <name>" under "Kernel" for the calling task ("main" outside any
 * task) and exits the process with status 1. Never returns.
 */
__attribute__((noreturn)) void __crash(void);

#ifdef __cplusplus
}
#endif

#define NIMBRA_CHECK_TEXT(text) #text

/* The indirection expands macros inside the condition before it is quoted. */
#define NIMBRA_CHECK_FAILED(text)                                                              \
    do {                                                                                       \
        log_generic(LOG_LEVEL_ERROR, "Error", "Check failed: %s\n\tat %s:%d", text, __FILE__, \
                    __LINE__);                                                                 \
        __crash();                                                                             \
    } while (0)

#define NIMBRA_CHECK(condition)                                      \
    do {                                                             \
        if (!(condition)) NIMBRA_CHECK_FAILED(NIMBRA_CHECK_TEXT(condition)); \
    } while (0)

#endif
