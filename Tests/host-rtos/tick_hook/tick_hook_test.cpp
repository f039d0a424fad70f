// The tick hook, with the host RTOS built for configUSE_TICK_HOOK: called
// once for every tick, in order, also while every task waits for a deadline
// far ahead, and able to wake tasks with the FromISR calls. It runs as inside
// the tick interrupt: to its end before any task runs, also while a task
// busy-waits, and the tasks it readies run after it, highest first.
// A plain program: prints what it checks and exits with 1 on a failure.
#include <FreeRTOS.h>
#if NIMBRA_TEST_ON_HOST_RTOS
#include <host_rtos.h>
#endif
#include <semphr.h>
#include <task.h>

#include "../spin_pause.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr TickType_t GIVE_EVERY = 10;

TickType_t hook_calls = 0;
TickType_t last_hook_tick = 0;
TickType_t out_of_order = 0;
SemaphoreHandle_t every_tenth = nullptr;
int failures = 0;

// The hook readies two tasks at once and then goes on for a while.
std::atomic<TickType_t> arm_at {0};
SemaphoreHandle_t wake_high = nullptr;
SemaphoreHandle_t wake_low = nullptr;
std::atomic<bool> is_hook_done {false};
std::atomic<int> woken_count {0};
char order[8] = {};
bool did_run_inside_hook = false;

void woken_task(void* parameter) {
    const char name = *static_cast<const char*>(parameter);
    xSemaphoreTake(name == 'H' ? wake_high : wake_low, portMAX_DELAY);
    if (!is_hook_done.load()) did_run_inside_hook = true;
    order[woken_count.load()] = name;
    woken_count++;
    vTaskDelete(nullptr);
}

void ready_two_from_hook() {
    arm_at = 0;
    xSemaphoreGiveFromISR(wake_low, nullptr);
    xSemaphoreGiveFromISR(wake_high, nullptr);
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < 200000; i++) sink = sink + i;
    is_hook_done = true;
}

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

    // Two tasks above this one wait; the hook readies both while this one
    // busy-waits without RTOS calls.
    static const char high_name = 'H';
    static const char low_name = 'L';
    wake_high = xSemaphoreCreateBinary();
    wake_low = xSemaphoreCreateBinary();
    xTaskCreate(woken_task, "low", 4096, const_cast<char*>(&low_name), 3, nullptr);
    xTaskCreate(woken_task, "high", 4096, const_cast<char*>(&high_name), 4, nullptr);
    arm_at = xTaskGetTickCount() + 3;
    while (woken_count.load() < 2) spin_pause();
    check(!did_run_inside_hook, "the tasks the hook readied ran after it had returned");
    check(order[0] == 'H' && order[1] == 'L', "the tasks the hook readied ran highest priority first");
    fflush(stdout);
    _Exit(failures == 0 ? 0 : 1);
}

} // namespace

extern "C" void vApplicationTickHook(void) {
    const TickType_t tick = xTaskGetTickCountFromISR();
    if (hook_calls > 0 && tick < last_hook_tick) out_of_order++;
    last_hook_tick = tick;
    hook_calls++;
    if (hook_calls % GIVE_EVERY == 0) xSemaphoreGiveFromISR(every_tenth, nullptr);
    const TickType_t armed = arm_at.load();
    if (armed != 0 && tick >= armed) ready_two_from_hook();
}

extern "C" void vAssertCalled(unsigned long line, const char* file) {
    fprintf(stderr, "Assert triggered at %s:%lu\n", file, line);
    abort();
}

int main() {
#if NIMBRA_TEST_ON_HOST_RTOS
    vHostRtosUseVirtualClock();
#endif
    every_tenth = xSemaphoreCreateBinary();
    xTaskCreate(checking_task, "checker", 4096, nullptr, 2, nullptr);
    vTaskStartScheduler();
    return 2;
}
