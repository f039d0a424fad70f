#include "nimbra/crash.h"

#include <FreeRTOS.h>
#include <task.h>

#include <cstdlib>

namespace {

const char* TAG = "Kernel";

void log_task_info() {
    const char* name = pcTaskGetName(nullptr);
    log_generic(LOG_LEVEL_ERROR, TAG, "Task: %s", name != nullptr ? name : "main");
}

// Nothing to report on the POSIX host.
void log_memory_info() {}

} // namespace

extern "C" void __crash(void) {
    log_task_info();
    log_memory_info();
    exit(1);
}
