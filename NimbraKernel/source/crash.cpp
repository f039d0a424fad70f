#include "nimbra/crash.h"

#include <FreeRTOS.h>
#include <task.h>

#include <cstdlib>

namespace {

const char* TAG = "Kernel";

// The running task's name, or null outside any task: before the scheduler
// starts or after it ends, and on a thread that is no RTOS task when the RTOS
// gives no current task there (the host RTOS does; the FreeRTOS kernel gives
// the running task).
const char* running_task_name() {
    if (xTaskGetSchedulerState() == taskSCHEDULER_NOT_STARTED) return nullptr;
    TaskHandle_t task = xTaskGetCurrentTaskHandle();
    return task != nullptr ? pcTaskGetName(task) : nullptr;
}

void log_task_info() {
    const char* name = running_task_name();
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
