// Preemption at the tick (configUSE_PREEMPTION 1): a task of higher priority
// readied by the tick, by the end of a timeout or by an interrupt's stand-in
// takes the processor within the same tick whatever the running task does;
// a critical section or a suspended scheduler defers the switch to its end;
// after a preemption the round at the preempted priority goes on as
// FreeRTOS's selection walks it.
//
// Every spinning loop here makes no RTOS call and no C-library call that
// takes a lock: FreeRTOS's POSIX port preempts with a signal too.
#include "scenario.h"
#include "spin_pause.h"
#include "task_fixture.h"
#include "thread_cpu_time.h"

#include <doctest/doctest.h>
#include <semphr.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

using namespace host_rtos_test;

namespace {

// Computes for the given CPU time of the calling thread, without RTOS calls,
// mostly in its own code (a signal that lands in a system call is delivered
// as it returns, inside the C library).
void compute_for_ms(double milliseconds) {
    const double until = thread_cpu_ms() + milliseconds;
    volatile unsigned sink = 0;
    while (thread_cpu_ms() < until) {
        for (unsigned i = 0; i < 20000; i++) sink = sink + i;
    }
}

// Spins until the flag is set; only a preemption can end the wait.
void spin_until(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_acquire)) spin_pause();
}

} // namespace

TEST_CASE("a task readied by the tick preempts a task that busy-waits, within the same tick") {
    TaskSet tasks;
    std::atomic<bool> has_run {false};
    TickType_t deadline = 0;
    TickType_t ran_at = 0;
    tasks.spawn("timed", 5, [&] {
        deadline = xTaskGetTickCount() + 3;
        vTaskDelay(3);
        ran_at = xTaskGetTickCount();
        has_run.store(true, std::memory_order_release);
    });
    spin_until(has_run);
    CHECK_GE(ran_at, deadline);
    CHECK_LE(ran_at, deadline + LATE_PREEMPTION_TICKS);
}

TEST_CASE("a task whose timeout ends preempts a task that computes") {
    TaskSet tasks;
    std::atomic<bool> has_timed_out {false};
    SemaphoreHandle_t never_given = xSemaphoreCreateBinary();
    tasks.spawn("waiting", 5, [&] {
        CHECK_EQ(xSemaphoreTake(never_given, 4), pdFAIL);
        has_timed_out.store(true, std::memory_order_release);
    });
    spin_until(has_timed_out);
    vSemaphoreDelete(never_given);
}

TEST_CASE("a critical section and a suspended scheduler defer the preemption to their end") {
    TaskSet tasks;
    EventLog log;
    std::atomic<bool> has_run {false};
    tasks.spawn("timed", 5, [&] {
        vTaskDelay(2);
        log.add("timed");
        has_run.store(true, std::memory_order_release);
    });
    // Well past the other's deadline, on both clocks.
    SUBCASE("critical section") {
        taskENTER_CRITICAL();
        compute_for_ms(20);
        log.add("inside");
        taskEXIT_CRITICAL();
    }
    SUBCASE("scheduler suspended") {
        vTaskSuspendAll();
        compute_for_ms(20);
        log.add("inside");
        CHECK_EQ(xTaskResumeAll(), pdTRUE);
    }
    spin_until(has_run);
    log.add("after");
    CHECK_EQ(log.joined(), "inside timed after");
}

TEST_CASE("after a preemption the next task of the preempted priority is the one after it in the round") {
    TaskSet tasks;
    EventLog log;
    std::atomic<bool> has_high_run {false};
    tasks.spawn("first", 1, [&] {
        log.add("first");
        spin_until(has_high_run);
        log.add("first_again");
    });
    tasks.spawn("second", 1, [&] { log.add("second"); });
    tasks.spawn("high", 5, [&] {
        vTaskDelay(3);
        log.add("high");
        has_high_run.store(true, std::memory_order_release);
    });
    // The runner waits; "first" spins until "high" preempts it. When "high"
    // ends, the round at priority 1 goes on after "first": "second" runs.
    vTaskDelay(50);
    CHECK_EQ(log.joined(), "first high second first_again");
}

TEST_CASE("a busy wait on the tick count ends, and computing moves the clock") {
    const TickType_t start = xTaskGetTickCount();
    while (xTaskGetTickCount() < start + 5) spin_pause();
    CHECK_GE(xTaskGetTickCount(), start + 5);
    const TickType_t before = xTaskGetTickCount();
    compute_for_ms(30);
    // One tick per tick period of computing (the virtual clock samples it).
    CHECK_GE(xTaskGetTickCount() - before, 20u);
}

// The virtual clock moves only by skipping blocked time and by whole tick
// periods of computing: short steps between blocking calls never move it.
TEST_CASE("tasks that block after short steps keep the virtual clock exact" * doctest::skip(ON_FREERTOS)) {
    // From a fresh turn: what the runner computed before is no part of it.
    vTaskDelay(1);
    const TickType_t start = xTaskGetTickCount();
    for (int i = 0; i < 200; i++) {
        compute_for_ms(0.05);
        vTaskDelay(1);
    }
    CHECK_EQ(xTaskGetTickCount() - start, 200u);
}

// FreeRTOS's POSIX port deadlocks when its tick signal lands inside malloc or
// stdio; the host RTOS preempts only outside the C library.
TEST_CASE("a task busy in malloc and stdio is preempted safely" * doctest::skip(ON_FREERTOS)) {
    TaskSet tasks;
    std::atomic<bool> is_done {false};
    int high_runs = 0;
    tasks.spawn("high", 5, [&] {
        for (int i = 0; i < 50; i++) {
            vTaskDelay(1);
            char* text = static_cast<char*>(malloc(64));
            snprintf(text, 64, "run %d", i);
            free(text);
            high_runs++;
        }
        is_done.store(true, std::memory_order_release);
    });
    char line[128];
    while (!is_done.load(std::memory_order_acquire)) {
        void* block = malloc(1 + static_cast<size_t>(high_runs) % 512);
        snprintf(line, sizeof(line), "%p %d %f", block, high_runs, 1.5 * high_runs);
        free(block);
    }
    CHECK_EQ(high_runs, 50);
}

// The platform's configUSE_TIME_SLICING 0: the tick ends no turn.
TEST_CASE("without time slicing a task of equal priority waits while the running one polls") {
    TaskSet tasks;
    std::atomic<bool> has_equal_run {false};
    tasks.spawn("equal", RUNNER_PRIORITY, [&] { has_equal_run.store(true); });
    const TickType_t start = xTaskGetTickCount();
    while (xTaskGetTickCount() - start < 10) spin_pause();
    CHECK_FALSE(has_equal_run.load());
    taskYIELD();
    CHECK(has_equal_run.load());
}

// The second spinner runs on the thread the first one leaves when it is
// deleted while preempted (the host RTOS reuses task threads).
TEST_CASE("a task deleted while preempted leaves nothing that keeps the next task from being preempted") {
    TaskSet tasks;
    std::atomic<bool> never {false};
    std::atomic<bool> has_high_run {false};
    std::atomic<bool> is_done {false};
    TaskHandle_t first = tasks.spawn("first", 1, [&] { spin_until(never); });
    tasks.spawn("high", 5, [&] {
        vTaskDelay(2);  // preempts "first"
        tasks.kill(first);
        tasks.spawn("second", 1, [&] { spin_until(has_high_run); });
        vTaskDelay(2);  // preempts "second"
        has_high_run.store(true, std::memory_order_release);
        is_done.store(true, std::memory_order_release);
    });
    // The runner waits below them while they run.
    vTaskDelay(20);
    CHECK(is_done.load());
}

namespace {

// On the real clock: a task that spins from the start is preempted by tasks
// whose delays end, each time (the thread of a task whose deadline comes
// wakes by itself and asks for the switch).
std::atomic<int> real_clock_wakes {0};

void real_clock_timed(void*) {
    for (int i = 0; i < 20; i++) {
        vTaskDelay(2);
        real_clock_wakes++;
    }
    printf("woken %d times\n", real_clock_wakes.load());
    fflush(stdout);
    _exit(0);
}

void real_clock_spinner(void*) {
    xTaskCreate(real_clock_timed, "timed", 4096, nullptr, 5, nullptr);
    for (;;) spin_pause();
}

} // namespace

HOST_RTOS_SCENARIO("preemption_real_clock") {
    xTaskCreate(real_clock_spinner, "spinner", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 1;
}

TEST_CASE("on the real clock a spinning task is preempted at every deadline of a higher one" *
          doctest::skip(ON_FREERTOS)) {
    const auto result = spawn_scenario("preemption_real_clock");
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_NE(result.out.find("woken 20 times"), std::string::npos);
}
