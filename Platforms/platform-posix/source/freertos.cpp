// The RTOS assertion hook: one error line with the position, then the
// standard assertion failure, which prints its own diagnostic and aborts.
#include "FreeRTOSConfig.h"

#include <nimbra/log.h>

// __assert_fail is declared only without NDEBUG; the hook aborts in every build.
#undef NDEBUG
#include <assert.h>
#include <stdio.h>

static const char* TAG = "freertos";

extern "C" void vAssertCalled(unsigned long line, const char* file) {
    log_generic(LOG_LEVEL_ERROR, TAG, "Assert triggered at %s:%lu", file, line);
    // abort() does not flush stdio: keep the line when stdout is a pipe or a file.
    fflush(stdout);
    __assert_fail("assert failed", file, static_cast<unsigned int>(line), "");
}
