// The heap and stack figures of a footprint program, from the RTOS's own
// counters: heap_4's free and lowest free sizes, each task's high-water mark.
#include "footprint_report.h"

#include "console.h"

#include <FreeRTOS.h>
#include <task.h>

#include <stdio.h>

static void line(const char* program, const char* what, const char* name, unsigned long bytes) {
    char text[96];
    const int length = snprintf(text, sizeof(text), "footprint %s %s%s%s %lu\n", program, what, name[0] ? " " : "",
                                name, bytes);
    if (length > 0) console_write_direct(text, (size_t)length < sizeof(text) ? (size_t)length : sizeof(text) - 1);
}

void footprint_report(const char* program) {
    line(program, "heap_total", "", (unsigned long)configTOTAL_HEAP_SIZE);
    line(program, "heap_used", "", (unsigned long)(configTOTAL_HEAP_SIZE - xPortGetFreeHeapSize()));
    line(program, "heap_peak", "", (unsigned long)(configTOTAL_HEAP_SIZE - xPortGetMinimumEverFreeHeapSize()));
    enum { MAX_TASKS = 16 };
    static TaskStatus_t tasks[MAX_TASKS];
    const UBaseType_t count = uxTaskGetSystemState(tasks, MAX_TASKS, NULL);
    for (UBaseType_t i = 0; i < count; i++) {
        line(program, "stack", tasks[i].pcTaskName,
             (unsigned long)tasks[i].usStackHighWaterMark * sizeof(StackType_t));
    }
}
