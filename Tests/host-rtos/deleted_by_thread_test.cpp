// A running task deleted by a thread that is not a task (a simulated
// interrupt source): it ends at its next RTOS call, whatever the call, before
// the call does anything, and leaves no lock, critical section or scheduler
// suspension behind. Each case runs in a fresh process.
#include "scenario.h"

#include <doctest/doctest.h>
#include <FreeRTOS.h>
#include <host_rtos.h>
#include <queue.h>
#include <semphr.h>
#include <task.h>

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace host_rtos_test;

namespace {

// What the victim does before it is deleted (opens a section or not) and the
// call it makes after; effect() reads what the call would have changed.
struct Case {
    const char* name;
    void (*before)();
    void (*call)();
};

SemaphoreHandle_t semaphore;  // empty; given by the calls that give
SemaphoreHandle_t counted;    // holds one; taken by the calls that take
QueueHandle_t queue;
TaskHandle_t runner;
std::atomic<int> late_runs {0};

void nothing() {}
void enter_critical() { taskENTER_CRITICAL(); }
void suspend_all() { vTaskSuspendAll(); }

const Case CASES[] = {
    {"give_from_isr", nothing, [] { xSemaphoreGiveFromISR(semaphore, nullptr); }},
    {"send_from_isr", nothing, [] {
         const int item = 1;
         xQueueSendFromISR(queue, &item, nullptr);
     }},
    {"notify_from_isr", nothing, [] { vTaskNotifyGiveFromISR(runner, nullptr); }},
    {"enter_critical", nothing, enter_critical},
    {"exit_critical", enter_critical, [] { taskEXIT_CRITICAL(); }},
    {"nested_critical", enter_critical, enter_critical},
    {"suspend_all", nothing, suspend_all},
    {"resume_all", suspend_all, [] { xTaskResumeAll(); }},
    {"give_in_critical", enter_critical, [] { xSemaphoreGive(semaphore); }},
    {"take", nothing, [] { xSemaphoreTake(counted, 0); }},
    {"tick_count", nothing, [] { xTaskGetTickCount(); }},
    {"tick_count_from_isr", nothing, [] { xTaskGetTickCountFromISR(); }},
    {"current_task_handle", nothing, [] { xTaskGetCurrentTaskHandle(); }},
    {"task_name", nothing, [] { pcTaskGetName(nullptr); }},
    {"queue_create", nothing, [] { xQueueCreate(4, sizeof(int)); }},
    {"task_create", nothing, [] {
         xTaskCreate(
             [](void*) {
                 late_runs++;
                 vTaskDelete(nullptr);
             },
             "late", 1024, nullptr, 1, nullptr);
     }},
    {"delay", nothing, [] { vTaskDelay(1); }},
};

const Case* chosen = nullptr;
TaskHandle_t victim = nullptr;
std::atomic<bool> is_spinning {false};
std::atomic<bool> is_deleted {false};
std::atomic<int> ran_after {0};

void victim_code(void*) {
    chosen->before();
    is_spinning.store(true, std::memory_order_release);
    // Computes without an RTOS call while the thread deletes it.
    while (!is_deleted.load(std::memory_order_acquire)) sched_yield();
    chosen->call();
    ran_after.store(1, std::memory_order_relaxed);
    for (;;) vTaskDelay(portMAX_DELAY);
}

void delete_when_spinning() {
    while (!is_spinning.load(std::memory_order_acquire)) sched_yield();
    vTaskDelete(victim);
    is_deleted.store(true, std::memory_order_release);
}

void runner_code(void*) {
    const UBaseType_t tasks_before = uxTaskGetNumberOfTasks();
    const size_t heap_before = xPortGetFreeHeapSize();
    std::thread deleter(delete_when_spinning);
    // Above the runner: it runs inside its creation until it ends.
    xTaskCreate(victim_code, "victim", 2048, nullptr, 5, &victim);
    deleter.join();
    // Effects the call would have had.
    int effect = static_cast<int>(uxSemaphoreGetCount(semaphore)) + static_cast<int>(1 - uxSemaphoreGetCount(counted)) +
                       static_cast<int>(uxQueueMessagesWaiting(queue)) + static_cast<int>(ulTaskNotifyTake(pdTRUE, 0));
    vTaskDelay(2);  // a task the call created would run now
    effect += late_runs.load();
    const bool is_running = xTaskGetSchedulerState() == taskSCHEDULER_RUNNING;
    // No critical section left open: a task of higher priority runs inside its creation.
    static bool has_preempted;
    has_preempted = false;
    xTaskCreate(
        [](void*) {
            has_preempted = true;
            vTaskDelete(nullptr);
        },
        "higher", 1024, nullptr, 6, nullptr);
    const bool preempted = has_preempted;
    vTaskDelay(2);  // the idle task reclaims what was deleted
    printf("ran_after %d effect %d scheduler %s preempted %d tasks %s heap %s\n", ran_after.load(), effect,
           is_running ? "running" : "held", preempted ? 1 : 0,
           uxTaskGetNumberOfTasks() == tasks_before ? "same" : "changed",
           xPortGetFreeHeapSize() == heap_before ? "same" : "changed");
    fflush(stdout);
    vTaskEndScheduler();
}

HOST_RTOS_SCENARIO("deleted_by_thread") {
    for (const Case& row : CASES) {
        if (strcmp(row.name, scenario_argument()) == 0) chosen = &row;
    }
    if (chosen == nullptr) return 2;
    vHostRtosUseVirtualClock();
    semaphore = xSemaphoreCreateBinary();
    counted = xSemaphoreCreateCounting(1, 1);
    queue = xQueueCreate(1, sizeof(int));
    xTaskCreate(runner_code, "runner", 4096, nullptr, 2, &runner);
    vTaskStartScheduler();
    return 0;
}

} // namespace

TEST_CASE("a running task deleted by a plain thread ends at its next RTOS call of any kind, holding nothing") {
    for (const Case& row : CASES) {
        const std::string name = row.name;
        CAPTURE(name);
        const auto result = spawn_scenario((std::string("deleted_by_thread:") + row.name).c_str());
        CAPTURE(result.out);
        CAPTURE(result.err);
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 0);
        CHECK_EQ(result.out, "ran_after 0 effect 0 scheduler running preempted 1 tasks same heap same\n");
    }
}
