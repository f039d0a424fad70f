// Tasks readied by threads that are not tasks, the way a simulated interrupt
// source does it: FromISR calls from a plain POSIX thread, without
// portYIELD_FROM_ISR. The readied task runs as soon as it is the highest
// ready task, also when the system is idle.
#include "scenario.h"
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#include <host_rtos.h>
#include <semphr.h>
#include <timers.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

using namespace host_rtos_test;

namespace {

enum class Source { Semaphore, EventBits, PendedFunction };

struct OutsideWake {
    Source source;
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    EventGroupHandle_t group = xEventGroupCreate();
    useconds_t delay_us = 0;

    ~OutsideWake() {
        vSemaphoreDelete(semaphore);
        vEventGroupDelete(group);
    }

    static void give_from_pended(void* context, uint32_t) {
        xSemaphoreGive(static_cast<OutsideWake*>(context)->semaphore);
    }

    // What the interrupt source does; no portYIELD_FROM_ISR follows.
    void raise() {
        BaseType_t woken = pdFALSE;
        switch (source) {
            case Source::Semaphore: xSemaphoreGiveFromISR(semaphore, &woken); break;
            case Source::EventBits: xEventGroupSetBitsFromISR(group, 0x1, &woken); break;
            case Source::PendedFunction: xTimerPendFunctionCallFromISR(give_from_pended, this, 0, &woken); break;
        }
    }

    // Waits as the task that the interrupt source wakes; true when it was woken.
    bool wait(TickType_t ticks) {
        if (source == Source::EventBits) return (xEventGroupWaitBits(group, 0x1, pdTRUE, pdFALSE, ticks) & 0x1) != 0;
        return xSemaphoreTake(semaphore, ticks) == pdPASS;
    }

    static void* thread_main(void* argument) {
        auto* self = static_cast<OutsideWake*>(argument);
        if (self->delay_us != 0) usleep(self->delay_us);
        self->raise();
        return nullptr;
    }
};

const char* source_name(Source source) {
    switch (source) {
        case Source::Semaphore: return "semaphore";
        case Source::EventBits: return "event_bits";
        case Source::PendedFunction: return "pended_function";
    }
    return "?";
}

constexpr Source SOURCES[] = {Source::Semaphore, Source::EventBits, Source::PendedFunction};

// Real clock: the only task waits 3000 ticks; the thread raises after 100 ms.
void real_clock_waiter(void*) {
    for (Source source : SOURCES) {
        OutsideWake wake {source};
        wake.delay_us = 100000;
        pthread_t thread;
        pthread_create(&thread, nullptr, OutsideWake::thread_main, &wake);
        const TickType_t start = xTaskGetTickCount();
        const bool is_woken = wake.wait(3000);
        const TickType_t waited = xTaskGetTickCount() - start;
        pthread_join(thread, nullptr);
        printf("%s woken %d within 1000 ticks %d\n", source_name(source), is_woken ? 1 : 0, waited < 1000 ? 1 : 0);
    }
    fflush(stdout);
    vTaskEndScheduler();
}

HOST_RTOS_SCENARIO("outside_wake_real_clock") {
    xTaskCreate(real_clock_waiter, "waiter", 4096, nullptr, 2, nullptr);
    vTaskStartScheduler();
    return 0;
}

} // namespace

TEST_CASE("a task readied by a plain thread in an idle system runs at once (real clock)") {
    const auto result = spawn_scenario("outside_wake_real_clock");
    CAPTURE(result.out);
    CAPTURE(result.err);
    CHECK(result.exited);
    for (Source source : SOURCES) {
        CHECK(result.out.find(std::string(source_name(source)) + " woken 1 within 1000 ticks 1\n") != std::string::npos);
    }
}

TEST_CASE("a task readied by a plain thread sees the give, not a timeout (virtual clock)") {
    for (Source source : SOURCES) {
        CAPTURE(source_name(source));
        TaskSet tasks;
        OutsideWake wake {source};
        int result = -1;
        TickType_t woken_at = 0;
        const TickType_t start = xTaskGetTickCount();
        tasks.spawn("waiter", 5, [&] {
            result = wake.wait(3000) ? 1 : 0;
            woken_at = xTaskGetTickCount();
        });
        // The runner stays the running task while the thread raises, so the
        // virtual clock cannot jump past the waiter's timeout meanwhile.
        pthread_t thread;
        pthread_create(&thread, nullptr, OutsideWake::thread_main, &wake);
        pthread_join(thread, nullptr);
        vTaskDelay(5000);
        CHECK_EQ(result, 1);
        CHECK_LT(woken_at - start, 3000u);
    }
}

TEST_CASE("a plain thread's critical section excludes tasks' sections and lets delayed tasks wake") {
    TaskSet tasks;
    SemaphoreHandle_t given = xSemaphoreCreateBinary();
    std::atomic<int> wakes {0};
    std::atomic<bool> is_in_section {false};
    tasks.spawn("sleeper", 5, [&] {
        for (int i = 0; i < 3; i++) {
            vTaskDelay(1);
            wakes++;
        }
    });
    std::thread interrupt([&] {
        const UBaseType_t mask = taskENTER_CRITICAL_FROM_ISR();
        is_in_section = true;
        // The sleeper wakes and blocks again while the section is open.
        while (wakes.load() < 3) usleep(100);
        BaseType_t woken = pdFALSE;
        xSemaphoreGiveFromISR(given, &woken);
        is_in_section = false;
        taskEXIT_CRITICAL_FROM_ISR(mask);
    });
    while (!is_in_section.load()) usleep(100);
    vTaskDelay(10);
    // A task's section waits for the plain thread's to close.
    taskENTER_CRITICAL();
    const bool was_excluded = !is_in_section.load();
    taskEXIT_CRITICAL();
    interrupt.join();
    CHECK(was_excluded);
    CHECK_EQ(wakes.load(), 3);
    CHECK_EQ(xSemaphoreTake(given, 0), pdPASS);
    vSemaphoreDelete(given);
}

namespace {

std::atomic<bool> is_victim_inside {false};
std::atomic<bool> is_victim_deleted {false};
std::atomic<bool> has_victim_survived {false};

void victim_task(void*) {
    taskENTER_CRITICAL();
    is_victim_inside = true;
    while (!is_victim_deleted.load()) usleep(100);
    xTaskGetTickCount();  // the task ends in this call, inside the section
    taskEXIT_CRITICAL();
    has_victim_survived = true;
    vTaskDelete(nullptr);
}

} // namespace

TEST_CASE("a task deleted by a plain thread inside a critical section leaves the interrupt mask free") {
    TaskHandle_t victim = nullptr;
    std::thread deleter([&] {
        while (!is_victim_inside.load()) usleep(100);
        vTaskDelete(victim);
        is_victim_deleted = true;
    });
    REQUIRE_EQ(xTaskCreate(victim_task, "victim", 4096, nullptr, 5, &victim), pdPASS);
    deleter.join();
    // A critical section of this task and one of a plain thread still open and close.
    taskENTER_CRITICAL();
    taskEXIT_CRITICAL();
    run_in_foreign_thread([] {
        const UBaseType_t mask = taskENTER_CRITICAL_FROM_ISR();
        taskEXIT_CRITICAL_FROM_ISR(mask);
    });
    CHECK_FALSE(has_victim_survived.load());
    let_idle_run();
}
