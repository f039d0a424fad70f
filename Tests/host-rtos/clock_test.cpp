// The virtual clock of the test runner: blocked time is skipped, running time
// passes as on the real clock.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <host_rtos.h>
#include <semphr.h>

#include <chrono>

using namespace host_rtos_test;

namespace {

// Ticks that pass in real time while the caller runs a short step are few.
constexpr TickType_t SLACK = 50;

} // namespace

// The cases below rely on this: on a real clock the long delay alone would take 100 seconds.
TEST_CASE("the test runner is on the virtual clock") { CHECK_EQ(xHostRtosIsVirtualClock(), pdTRUE); }

TEST_CASE("a long delay returns at once with the tick count advanced by exactly that much") {
    const auto wall_start = std::chrono::steady_clock::now();
    const TickType_t start = xTaskGetTickCount();
    vTaskDelay(pdMS_TO_TICKS(100000));
    // The subtraction is unsigned, so it stays right if the tick count wraps between the two
    // readings.
    const TickType_t elapsed = xTaskGetTickCount() - start;
    CHECK_GE(elapsed, 100000u);
    CHECK_LE(elapsed, 100000u + SLACK);
    CHECK_LT(std::chrono::steady_clock::now() - wall_start, std::chrono::seconds(5));
}

TEST_CASE("timeouts are deadlines of the virtual clock") {
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(xSemaphoreTake(semaphore, 2500), pdFAIL);
    const TickType_t elapsed = xTaskGetTickCount() - start;
    CHECK_GE(elapsed, 2500u);
    CHECK_LE(elapsed, 2500u + SLACK);
    vSemaphoreDelete(semaphore);
}

// A take with a timeout of 0 never blocks, so there is no waiting time to skip; only the passing
// of running time can end the loop.
TEST_CASE("a task that polls sees the clock move in real time") {
    const TickType_t start = xTaskGetTickCount();
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    while (xTaskGetTickCount() == start) CHECK_EQ(xSemaphoreTake(semaphore, 0), pdFAIL);
    CHECK_GT(xTaskGetTickCount(), start);
    vSemaphoreDelete(semaphore);
}

TEST_CASE("tasks delayed for different times wake in deadline order") {
    TaskSet tasks;
    EventLog log;
    // Counted from one base, whatever time the creations take.
    const TickType_t base = xTaskGetTickCount();
    // The repeated 1000 checks that two tasks with the same deadline both wake. They log the same
    // text, so their order does not matter.
    for (int delay : {3000, 1000, 2000, 1000}) {
        tasks.spawn("sleeper", 5, [&log, delay, base] {
            TickType_t wake = base;
            xTaskDelayUntil(&wake, static_cast<TickType_t>(delay));
            log.add(std::to_string(delay));
        });
    }
    // Longer than the longest sleep, so every task has logged before the check.
    vTaskDelay(4000);
    CHECK_EQ(log.joined(), "1000 1000 2000 3000");
}

TEST_CASE("xTaskDelayUntil keeps a fixed period and reports a missed wake time") {
    TickType_t wake = xTaskGetTickCount();
    const TickType_t first = wake;
    for (int i = 0; i < 5; i++) CHECK_EQ(xTaskDelayUntil(&wake, 10), pdTRUE);
    // Each call moves the wake time by exactly 10 from its last value, however late the task
    // really woke, so five calls give 50.
    CHECK_EQ(wake, first + 50);
    CHECK_GE(xTaskGetTickCount(), first + 50);
    CHECK_LE(xTaskGetTickCount(), first + 50 + SLACK);
    // The next wake time would be 90 ticks ago, so the call does not wait and returns pdFALSE.
    TickType_t past = xTaskGetTickCount() - 100;
    CHECK_EQ(xTaskDelayUntil(&past, 10), pdFALSE);
}
