// The tick hook, with the host RTOS built for configUSE_TICK_HOOK: called
// once for every tick, in order, also while every task waits for a deadline
// far ahead, and able to wake tasks with the FromISR calls.
// A plain program: prints what it checks and exits with 1 on a failure.
#include <FreeRTOS.h>
#include <host_rtos.h>
#include <semphr.h>
#include <task.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr TickType_t GIVE_EVERY = 10;

TickType_t hook_calls = 0;
TickType_t last_hook_tick = 0;
TickType_t out_of_order = 0;
SemaphoreHandle_t every_tenth = nullptr;
int failures = 0;

void check(bool condition, const char* what) {
    printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) failures++;
}

void checking_task(void*) {
    const TickType_t start = xTaskGetTickCount();
    const TickType_t calls_before = hook_calls;
    vTaskDelay(1000);
    const TickType_t elapsed = xTaskGetTickCount() - start;
    check(hook_calls - calls_before >= 1000, "the hook ran for each of the 1000 ticks of a delay");
    check(hook_calls - calls_before <= elapsed + 1, "the hook ran once per tick");
    check(out_of_order == 0, "the hook saw the ticks one after the other");
    // Ten gives in a row, each well within the wait (the ticks that tasks
    // spend running pass on the virtual clock as well).
    int taken = 0;
    for (int i = 0; i < 10; i++) {
        if (xSemaphoreTake(every_tenth, 5 * GIVE_EVERY) == pdPASS) taken++;
    }
    check(taken == 10, "a task woke for each give from the hook");
    fflush(stdout);
    vTaskEndScheduler();
}

} // namespace

extern "C" void vApplicationTickHook(void) {
    const TickType_t tick = xTaskGetTickCountFromISR();
    if (hook_calls > 0 && tick < last_hook_tick) out_of_order++;
    last_hook_tick = tick;
    hook_calls++;
    if (hook_calls % GIVE_EVERY == 0) xSemaphoreGiveFromISR(every_tenth, nullptr);
}

extern "C" void vAssertCalled(unsigned long line, const char* file) {
    fprintf(stderr, "Assert triggered at %s:%lu\n", file, line);
    abort();
}

int main() {
    vHostRtosUseVirtualClock();
    every_tenth = xSemaphoreCreateBinary();
    xTaskCreate(checking_task, "checker", 4096, nullptr, 2, nullptr);
    vTaskStartScheduler();
    return failures == 0 ? 0 : 1;
}
