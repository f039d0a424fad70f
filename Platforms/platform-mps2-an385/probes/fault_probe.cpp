// Ends on purpose in the fault named by its argument, so that the tests can
// see each fault report and exit status under QEMU:
//   hard-fault      a call to an address in ARM state (a usage fault, escalated)
//   stack-overflow  a task that recurses past its stack, yielding at each level
//   assert          a failed RTOS assertion in a task
//   check           a failed kernel fatal check in a task
// Without an argument, or with another one, it exits with 2.
#include "nimbra/check.h"

#include <FreeRTOS.h>
#include <task.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char* fault_name = "";

// Volatile, so that the compiler neither folds the call nor ends the recursion.
volatile uintptr_t bad_address = 0;
volatile int depth_limit = 1 << 30;

__attribute__((noinline)) int recurse(int depth) {
    volatile char frame[96];
    memset(const_cast<char*>(frame), depth, sizeof(frame));
    taskYIELD();
    if (depth >= depth_limit) return 0;
    return recurse(depth + 1) + frame[depth % sizeof(frame)];
}

void fault_task(void*) {
    printf("fault probe: %s\n", fault_name);
    fflush(stdout);
    if (strcmp(fault_name, "hard-fault") == 0) {
        reinterpret_cast<void (*)(void)>(bad_address)();
    } else if (strcmp(fault_name, "stack-overflow") == 0) {
        recurse(0);
    } else if (strcmp(fault_name, "assert") == 0) {
        configASSERT(fault_name == nullptr);
    } else if (strcmp(fault_name, "check") == 0) {
        check(fault_name == nullptr);
    }
    printf("fault probe: no such fault\n");
    exit(2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) fault_name = argv[1];
    static const char* const TASK_NAMES[] = {"probe"};
    // A small stack for the task that overflows it; room enough for printf otherwise.
    const bool small_stack = strcmp(fault_name, "stack-overflow") == 0;
    xTaskCreate(fault_task, TASK_NAMES[0], small_stack ? 256 : 1024, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 2;
}
