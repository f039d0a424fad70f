// The scheduler's own life, each scenario in a fresh process: objects used
// before the start (also during static initialisation), the end and a normal
// exit, the real clock, and the deadlock report.
#include "scenario.h"
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <FreeRTOS.h>
#include <event_groups.h>
#include <host_rtos.h>
#include <semphr.h>
#include <timers.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

using namespace host_rtos_test;

namespace {

// A static object as the kernel's registries have: its lock is created and
// used during static initialisation and deleted by its destructor at exit,
// after the scheduler ended with a task still waiting for the lock.
struct StaticRegistry {
    SemaphoreHandle_t lock = xSemaphoreCreateMutex();
    bool took_at_start = false;
    StaticRegistry() {
        took_at_start = xSemaphoreTake(lock, portMAX_DELAY) == pdPASS;
        xSemaphoreGive(lock);
    }
    ~StaticRegistry() { vSemaphoreDelete(lock); }
};

StaticRegistry registry;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// --- before the start and the end -------------------------------------------

int fired_before_end = 0;

void count_expiry(TimerHandle_t) { fired_before_end++; }

void ending_task(void*) {
    // A task waiting for the static lock stays parked when the scheduler ends.
    xSemaphoreTake(registry.lock, portMAX_DELAY);
    xTaskCreate([](void*) { xSemaphoreTake(registry.lock, portMAX_DELAY); }, "waiter", 1024, nullptr, 4, nullptr);
    vTaskDelay(20);
    printf("fired %d\n", fired_before_end);
    printf("task %s\n", pcTaskGetName(nullptr));
    vTaskEndScheduler();
    printf("not reached\n");
}

HOST_RTOS_SCENARIO("before_start_and_end") {
    printf("static take %d\n", registry.took_at_start ? 1 : 0);
    printf("outside a task %s %s\n", pcTaskGetName(nullptr) == nullptr ? "null" : "named",
           xTaskGetCurrentTaskHandle() == nullptr ? "null" : "set");
    printf("ticks %llu\n", static_cast<unsigned long long>(xTaskGetTickCount()));
    printf("state %ld\n", xTaskGetSchedulerState());
    printf("service %s\n", xTimerGetTimerDaemonTaskHandle() == nullptr ? "null" : "set");
    TimerHandle_t timer = xTimerCreate("early", 5, pdFALSE, nullptr, count_expiry);
    int accepted = 0;
    // Commands queue without waiting; once the queue is full they are refused.
    while (accepted <= configTIMER_QUEUE_LENGTH && xTimerStart(timer, portMAX_DELAY) == pdPASS) accepted++;
    printf("accepted %d\n", accepted);
    xTaskCreate(ending_task, "ender", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    printf("returned %s %ld\n", pcTaskGetName(nullptr) == nullptr ? "null" : "named", xTaskGetSchedulerState());
    return 0;
}

// A task that exits the process while a higher task waits for the static
// lock: the lock's destructor releases that task, which must not run.
HOST_RTOS_SCENARIO("exit_from_task") {
    vHostRtosUseVirtualClock();
    xTaskCreate(
        [](void*) {
            xSemaphoreTake(registry.lock, portMAX_DELAY);
            xTaskCreate(
                [](void*) {
                    xSemaphoreTake(registry.lock, portMAX_DELAY);
                    printf("released waiter ran\n");
                    vTaskSuspend(nullptr);
                },
                "waiter", 4096, nullptr, 5, nullptr);
            printf("exiting\n");
            exit(3);
        },
        "exiter", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

// --- clocks -----------------------------------------------------------------

void real_clock_task(void*) {
    const auto wall_start = std::chrono::steady_clock::now();
    const TickType_t start = xTaskGetTickCount();
    vTaskDelay(30);
    const TickType_t ticks = xTaskGetTickCount() - start;
    const auto wall_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall_start).count();
    printf("virtual %ld\n", xHostRtosIsVirtualClock());
    printf("ticks at least 30: %d\n", ticks >= 30 ? 1 : 0);
    // The delay began somewhere inside the current tick.
    printf("wall at least 29 ms: %d\n", wall_ms >= 29 ? 1 : 0);
    vTaskEndScheduler();
}

HOST_RTOS_SCENARIO("real_clock") {
    xTaskCreate(real_clock_task, "real", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

// --- deadlock -------------------------------------------------------------

SemaphoreHandle_t first_lock;
SemaphoreHandle_t second_lock;
EventGroupHandle_t progress;

// task_b holds the second lock and waits until task_a holds the first; then
// each wants the other's lock.
HOST_RTOS_SCENARIO("deadlock") {
    vHostRtosUseVirtualClock();
    first_lock = xSemaphoreCreateMutex();
    second_lock = xSemaphoreCreateMutex();
    progress = xEventGroupCreate();
    vQueueAddToRegistry(first_lock, "first_lock");
    // A line still in the stdout buffer when the report comes.
    printf("log line before the deadlock\n");
    xTaskCreate(
        [](void*) {
            xSemaphoreTake(first_lock, portMAX_DELAY);
            xEventGroupSetBits(progress, 0x1);
            xSemaphoreTake(second_lock, portMAX_DELAY);
        },
        "task_a", 4096, nullptr, 1, nullptr);
    xTaskCreate(
        [](void*) {
            xSemaphoreTake(second_lock, portMAX_DELAY);
            xEventGroupWaitBits(progress, 0x1, pdFALSE, pdFALSE, portMAX_DELAY);
            xSemaphoreTake(first_lock, portMAX_DELAY);
        },
        "task_b", 4096, nullptr, 2, nullptr);
    xTaskCreate([](void*) { vTaskSuspend(nullptr); }, "sleeper", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

SemaphoreHandle_t given_by_timer;

HOST_RTOS_SCENARIO("timer_keeps_waiters_alive") {
    vHostRtosUseVirtualClock();
    given_by_timer = xSemaphoreCreateBinary();
    TimerHandle_t timer = xTimerCreate("giver", 1000, pdFALSE, nullptr, [](TimerHandle_t) { xSemaphoreGive(given_by_timer); });
    xTimerStart(timer, 0);
    xTaskCreate(
        [](void*) {
            // No deadline here, but an active timer will give the semaphore.
            const BaseType_t result = xSemaphoreTake(given_by_timer, portMAX_DELAY);
            printf("taken %ld after 1000 ticks: %d\n", result, xTaskGetTickCount() >= 1000 ? 1 : 0);
            vTaskEndScheduler();
        },
        "waiter", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

// --- assertions that need a process of their own ---------------------------

HOST_RTOS_SCENARIO("block_before_start") {
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    xSemaphoreTake(semaphore, 10);
    printf("not reached\n");
    return 0;
}

HOST_RTOS_SCENARIO("change_period_zero") {
    vHostRtosUseVirtualClock();
    TimerHandle_t timer = xTimerCreate("zero", 5, pdFALSE, nullptr, [](TimerHandle_t) {});
    xTaskCreate(
        [](void* parameter) {
            // Refused by the timer service task when it carries the command out.
            xTimerChangePeriod(static_cast<TimerHandle_t>(parameter), 0, portMAX_DELAY);
            vTaskDelay(10);
            printf("not reached\n");
            vTaskEndScheduler();
        },
        "changer", 4096, timer, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

HOST_RTOS_SCENARIO("start_twice_from_a_task") {
    vHostRtosUseVirtualClock();
    xTaskCreate([](void*) { vTaskStartScheduler(); }, "starter", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

} // namespace

TEST_CASE("objects work before the start, timer commands queue without waiting, and the end returns to main") {
    const auto result = spawn_scenario("before_start_and_end");
    CAPTURE(result.out);
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    CHECK(contains(result.out, "static take 1\n"));
    CHECK(contains(result.out, "outside a task null null\n"));
    CHECK(contains(result.out, "ticks 0\n"));
    CHECK(contains(result.out, "state " + std::to_string(taskSCHEDULER_NOT_STARTED) + "\n"));
    CHECK(contains(result.out, "service null\n"));
    CHECK(contains(result.out, "accepted " + std::to_string(configTIMER_QUEUE_LENGTH) + "\n"));
    // The queued starts were carried out once the service task ran: one expiry.
    CHECK(contains(result.out, "fired 1\n"));
    CHECK(contains(result.out, "task ender\n"));
    CHECK_FALSE(contains(result.out, "not reached"));
    CHECK(contains(result.out, "returned null " + std::to_string(taskSCHEDULER_NOT_STARTED) + "\n"));
}

TEST_CASE("a task may exit the process; static destructors run without tasks taking over") {
    const auto result = spawn_scenario("exit_from_task");
    CAPTURE(result.out);
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 3);
    CHECK(contains(result.out, "exiting\n"));
    CHECK_FALSE(contains(result.out, "released waiter ran"));
}

TEST_CASE("by default ticks follow the real clock") {
    const auto result = spawn_scenario("real_clock");
    CAPTURE(result.out);
    CHECK(result.exited);
    CHECK(contains(result.out, "virtual 0\n"));
    CHECK(contains(result.out, "ticks at least 30: 1\n"));
    CHECK(contains(result.out, "wall at least 29 ms: 1\n"));
}

TEST_CASE("the deadlock report prints who waits on what, after the pending output, and aborts") {
    const auto result = spawn_scenario("deadlock");
    CAPTURE(result.out);
    CAPTURE(result.err);
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGABRT);
    CHECK(contains(result.out, "log line before the deadlock\n"));
    CHECK(contains(result.err, "Deadlock"));
    for (const char* row : {"task_a", "task_b", "sleeper", "Tmr Svc", "IDLE"}) {
        CAPTURE(row);
        CHECK(contains(result.err, row));
    }
    // task_b waits for the registered first lock, held by task_a, and has lent it priority 2.
    CHECK(contains(result.err, "mutex \"first_lock\""));
    CHECK(contains(result.err, "held by task_a"));
    CHECK(contains(result.err, "2 (base 1)"));
    CHECK(contains(result.err, "held by task_b"));
    CHECK(contains(result.err, "\"TmrQ\""));
    // Under a schedule seed the report comes when the mutexes' circle closes,
    // which may be before the sleeper suspends itself.
    if (!schedule_seed_in_use()) CHECK(contains(result.err, "suspended"));
}

TEST_CASE("an active timer is a deadline: a task waiting for what it gives is no deadlock") {
    const auto result = spawn_scenario("timer_keeps_waiters_alive");
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    CHECK(contains(result.out, "taken 1 after 1000 ticks: 1\n"));
}

TEST_CASE("assertions that concern the whole process") {
    for (const char* scenario : {"block_before_start", "change_period_zero", "start_twice_from_a_task"}) {
        CAPTURE(scenario);
        const auto result = spawn_scenario(scenario);
        CHECK(result.signaled);
        CHECK_EQ(result.signal, SIGABRT);
        CHECK(contains(result.out, "Assert triggered at"));
        CHECK_FALSE(contains(result.out, "not reached"));
    }
}
