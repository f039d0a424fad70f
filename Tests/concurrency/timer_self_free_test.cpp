// Kernel timers that free themselves in their callbacks: each free gives the
// timer service two commands (the delete and the release of the record) from
// inside the service task, which must never wait for room in its own queue.
#include "nimbra/concurrent/timer.h"

#include <doctest/doctest.h>

#include <FreeRTOS.h>
#include <task.h>

#include <vector>

namespace {

constexpr int TIMER_COUNT = 6;

struct SelfFreeing {
    Timer* timer = nullptr;
    int* fired = nullptr;

    static void callback(void* context) {
        auto* self = static_cast<SelfFreeing*>(context);
        (*self->fired)++;
        timer_free(self->timer);
    }
};

int fired_after = 0;

void count_after(void*) { fired_after++; }

} // namespace

TEST_CASE("timer: six timers freeing themselves in their callbacks at the same tick leave the timer service alive") {
    int fired = 0;
    std::vector<SelfFreeing> timers(TIMER_COUNT);
    // Above the timer service task, the starts all wait in its queue and are
    // carried out together: the timers expire at the same tick.
    const UBaseType_t priority = uxTaskPriorityGet(nullptr);
    vTaskPrioritySet(nullptr, configTIMER_TASK_PRIORITY + 1);
    for (SelfFreeing& entry : timers) {
        entry.fired = &fired;
        entry.timer = timer_alloc(TIMER_TYPE_ONCE, 100, SelfFreeing::callback, &entry);
        REQUIRE_NE(entry.timer, nullptr);
    }
    for (SelfFreeing& entry : timers) REQUIRE_EQ(timer_start(entry.timer), ERROR_NONE);
    vTaskPrioritySet(nullptr, priority);
    vTaskDelay(200);
    CHECK_EQ(fired, TIMER_COUNT);

    // Every timer of the system still works.
    fired_after = 0;
    Timer* after = timer_alloc(TIMER_TYPE_ONCE, 50, count_after, nullptr);
    REQUIRE_NE(after, nullptr);
    REQUIRE_EQ(timer_start(after), ERROR_NONE);
    vTaskDelay(100);
    CHECK_EQ(fired_after, 1);
    timer_free(after);
}
