#include "nimbra/concurrent/timer.h"

#include "tick_checks.h"

#include <doctest/doctest.h>

#include <FreeRTOS.h>
#include <task.h>

#include <vector>

namespace {

// Every expiry of a timer: when, with which context, in which task.
struct Expiries {
    std::vector<TickType_t> at;
    std::vector<TaskHandle_t> tasks;
    std::vector<void*> contexts;
    Timer* free_in_callback = nullptr;

    static void callback(void* context) {
        auto* expiries = static_cast<Expiries*>(context);
        expiries->at.push_back(xTaskGetTickCount());
        expiries->tasks.push_back(xTaskGetCurrentTaskHandle());
        expiries->contexts.push_back(context);
        if (expiries->free_in_callback != nullptr) {
            timer_free(expiries->free_in_callback);
            expiries->free_in_callback = nullptr;
            // The record stays valid for the rest of this call.
            expiries->at.push_back(xTaskGetTickCount());
        }
    }
};

// The timer service task's priority is shared by the whole process: put it back.
struct TimerServicePriorityGuard {
    ~TimerServicePriorityGuard() { timer_set_callback_priority(nullptr, configTIMER_TASK_PRIORITY); }
};

// A timer started at `start` (or a little later) with `period` expires every
// period; each callback runs at its expiry, up to the running time of tasks.
void check_expiry_times(const std::vector<TickType_t>& at, TickType_t start, TickType_t period) {
    for (size_t k = 0; k < at.size(); k++) {
        CAPTURE(k);
        CHECK_TICKS(at[k] - start, (k + 1) * period);
    }
}

TaskHandle_t timer_service_task() {
    return xTimerGetTimerDaemonTaskHandle();
}

} // namespace

TEST_CASE("timer: a one-shot timer runs its callback once, in the timer service task") {
    Expiries expiries;
    Timer* timer = timer_alloc(TIMER_TYPE_ONCE, 200, Expiries::callback, &expiries);
    REQUIRE_NE(timer, nullptr);
    CHECK_FALSE(timer_is_running(timer));

    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    // The timer service task outranks the caller and has carried out the start.
    CHECK(timer_is_running(timer));
    vTaskDelay(100);
    CHECK(expiries.at.empty());
    CHECK(timer_is_running(timer));
    vTaskDelay(300);

    REQUIRE_EQ(expiries.at.size(), 1u);
    CHECK_TICKS(expiries.at[0] - start, 200);
    CHECK_EQ(expiries.contexts[0], &expiries);
    CHECK_EQ(expiries.tasks[0], timer_service_task());
    CHECK_FALSE(timer_is_running(timer));
    timer_free(timer);
}

TEST_CASE("timer: a periodic timer runs every period until it is stopped") {
    Expiries expiries;
    Timer* timer = timer_alloc(TIMER_TYPE_PERIODIC, 100, Expiries::callback, &expiries);
    REQUIRE_NE(timer, nullptr);
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    // 4.2 periods: four expiries, whatever the slack.
    vTaskDelay(420);
    CHECK(timer_is_running(timer));
    CHECK_EQ(timer_stop(timer), ERROR_NONE);
    CHECK_FALSE(timer_is_running(timer));
    vTaskDelay(300);

    CHECK_EQ(expiries.at.size(), 4u);
    check_expiry_times(expiries.at, start, 100);
    timer_free(timer);
}

TEST_CASE("timer: any non-zero type is periodic") {
    Expiries expiries;
    Timer* timer = timer_alloc(static_cast<TimerType>(7), 4, Expiries::callback, &expiries);
    REQUIRE_NE(timer, nullptr);
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    vTaskDelay(14);
    // A one-shot timer would have expired once.
    CHECK_GE(expiries.at.size(), 3u);
    check_expiry_times(expiries.at, start, 4);
    timer_free(timer);
}

TEST_CASE("timer: reset and start re-arm the timer from the moment of the call") {
    Expiries expiries;
    Timer* timer = timer_alloc(TIMER_TYPE_ONCE, 400, Expiries::callback, &expiries);
    REQUIRE_NE(timer, nullptr);
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    vTaskDelay(200);
    CHECK_EQ(timer_reset(timer), ERROR_NONE);
    vTaskDelay(200);
    // Starting an active timer restarts its period as well.
    const TickType_t restarted_at = xTaskGetTickCount();
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    vTaskDelay(1000);
    REQUIRE_EQ(expiries.at.size(), 1u);
    CHECK_TICKS(expiries.at[0] - restarted_at, 400);

    // A reset also arms a dormant timer.
    const TickType_t later = xTaskGetTickCount();
    CHECK_EQ(timer_reset(timer), ERROR_NONE);
    CHECK(timer_is_running(timer));
    vTaskDelay(1000);
    REQUIRE_EQ(expiries.at.size(), 2u);
    CHECK_TICKS(expiries.at[1] - later, 400);
    timer_free(timer);
}

TEST_CASE("timer: reset with an interval starts a dormant timer with the new period") {
    struct Case {
        TimerType type;
        size_t expected_count;
    };
    // 3.2 new periods: three expiries for a periodic timer, whatever the slack.
    const Case cases[] = {
        {TIMER_TYPE_ONCE, 1},
        {TIMER_TYPE_PERIODIC, 3},
    };
    for (const Case& c : cases) {
        CAPTURE(c.type);
        Expiries expiries;
        Timer* timer = timer_alloc(c.type, 5, Expiries::callback, &expiries);
        REQUIRE_NE(timer, nullptr);
        const TickType_t start = xTaskGetTickCount();
        CHECK_EQ(timer_reset_with_interval(timer, 100), ERROR_NONE);
        CHECK(timer_is_running(timer));
        CHECK_TICKS(timer_get_expiry_time(timer) - start, 100);
        vTaskDelay(320);
        CHECK_EQ(expiries.at.size(), c.expected_count);
        check_expiry_times(expiries.at, start, 100);
        timer_free(timer);
    }
}

TEST_CASE("timer: an active timer expires no earlier than now") {
    Expiries expiries;
    Timer* timer = timer_alloc(TIMER_TYPE_PERIODIC, 100, Expiries::callback, &expiries);
    REQUIRE_NE(timer, nullptr);
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    const TickType_t first_expiry = timer_get_expiry_time(timer);
    CHECK_TICKS(first_expiry - start, 100);
    // Looked at half-way between expiries, well clear of the slack.
    vTaskDelay(50);
    for (TickType_t k = 0; k < 4; k++) {
        CAPTURE(k);
        const TickType_t now = xTaskGetTickCount();
        const TickType_t expiry = timer_get_expiry_time(timer);
        CHECK_GE(expiry, now);
        CHECK_EQ(expiry, first_expiry + k * 100);
        vTaskDelay(100);
    }
    timer_free(timer);
}

namespace {

struct PendedCall {
    int runs = 0;
    void* context = nullptr;
    uint32_t argument = 0;
    TaskHandle_t task = nullptr;

    static void function(void* context, uint32_t argument) {
        auto* call = static_cast<PendedCall*>(context);
        call->runs++;
        call->context = context;
        call->argument = argument;
        call->task = xTaskGetCurrentTaskHandle();
    }
};

void dummy_callback(void*) {}

} // namespace

TEST_CASE("timer: a pended function runs once in the timer service task, whatever the timer") {
    Timer* some_timer = timer_alloc(TIMER_TYPE_ONCE, 1, dummy_callback, nullptr);
    REQUIRE_NE(some_timer, nullptr);
    Timer* dangling = reinterpret_cast<Timer*>(uintptr_t {0x10});
    Timer* timers[] = {nullptr, some_timer, dangling};
    uint32_t argument = 0xa5a5a5a5;
    for (Timer* timer : timers) {
        CAPTURE(timer);
        PendedCall call;
        CHECK_EQ(timer_set_pending_callback(timer, PendedCall::function, &call, argument, 0), ERROR_NONE);
        vTaskDelay(5);
        CHECK_EQ(call.runs, 1);
        CHECK_EQ(call.context, &call);
        CHECK_EQ(call.argument, argument);
        CHECK_EQ(call.task, timer_service_task());
        argument++;
    }
    timer_free(some_timer);
}

TEST_CASE("timer: the callback priority is the timer service task's priority") {
    TimerServicePriorityGuard restore;
    timer_set_callback_priority(nullptr, 6);
    CHECK_EQ(uxTaskPriorityGet(timer_service_task()), 6u);

    // Below the caller's priority, the timer service task waits for the caller to block.
    timer_set_callback_priority(nullptr, 0);
    CHECK_EQ(uxTaskPriorityGet(timer_service_task()), 0u);
    PendedCall call;
    CHECK_EQ(timer_set_pending_callback(nullptr, PendedCall::function, &call, 1, 0), ERROR_NONE);
    CHECK_EQ(call.runs, 0);
    // Long enough for the task switches to happen before the caller's delay
    // ends, as running time moves the clock too.
    vTaskDelay(100);
    CHECK_EQ(call.runs, 1);

    // Above it again, the pended function runs before the call returns.
    timer_set_callback_priority(nullptr, configTIMER_TASK_PRIORITY);
    CHECK_EQ(timer_set_pending_callback(nullptr, PendedCall::function, &call, 2, 0), ERROR_NONE);
    CHECK_EQ(call.runs, 2);
}

TEST_CASE("timer: free while an expiry is due calls the callback no more") {
    Expiries expiries;
    Timer* timer = timer_alloc(TIMER_TYPE_PERIODIC, 100, Expiries::callback, &expiries);
    REQUIRE_NE(timer, nullptr);
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    // Held off, the timer service task leaves the expiries pending.
    vTaskSuspend(timer_service_task());
    const bool was_pending = expiries.at.empty();
    vTaskDelay(250);
    timer_free(timer);
    vTaskResume(timer_service_task());
    CHECK(was_pending);
    vTaskDelay(20);
    // The two expiries that fell due before the free called nobody.
    CHECK(expiries.at.empty());
}

TEST_CASE("timer: a callback frees another timer whose expiry is due as well") {
    Expiries expiries;
    Timer* freed = timer_alloc(TIMER_TYPE_PERIODIC, 100, Expiries::callback, &expiries);
    REQUIRE_NE(freed, nullptr);
    Expiries freeing;
    Timer* other = timer_alloc(TIMER_TYPE_ONCE, 100, Expiries::callback, &freeing);
    REQUIRE_NE(other, nullptr);
    freeing.free_in_callback = freed;
    // The freed timer first: the other one may expire as soon as it is started.
    CHECK_EQ(timer_start(freed), ERROR_NONE);
    CHECK_EQ(timer_start(other), ERROR_NONE);
    // Both expiries fall due while the timer service task is held off.
    vTaskSuspend(timer_service_task());
    const bool were_pending = freeing.at.empty() && expiries.at.empty();
    vTaskDelay(150);
    vTaskResume(timer_service_task());
    CHECK(were_pending);
    vTaskDelay(30);
    CHECK_EQ(freeing.at.size(), 2u);
    // Whichever ran first, the freed timer expired at most once, before the free.
    CHECK_LE(expiries.at.size(), 1u);
    timer_free(other);
}

TEST_CASE("timer: a timer frees itself from its own callback") {
    Expiries expiries;
    Timer* timer = timer_alloc(TIMER_TYPE_PERIODIC, 2, Expiries::callback, &expiries);
    REQUIRE_NE(timer, nullptr);
    expiries.free_in_callback = timer;
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(timer_start(timer), ERROR_NONE);
    vTaskDelay(20);
    // One expiry, with the time noted once more after the free.
    REQUIRE_EQ(expiries.at.size(), 2u);
    CHECK_TICKS(expiries.at[0] - start, 2);
    CHECK_GE(expiries.at[1], expiries.at[0]);
}
