/*
 * Runs the event group wrapper on real RTOS tasks. A fixture builds a fresh group for the cases
 * that need one, and helper tasks set flags or wait on it from outside the test runner. The
 * helpers get pointers to structs on the test's stack, so a case must block until they have
 * finished with those structs. The closing cases misuse the handle in a child process, where the
 * fatal check ends the child and not the test run.
 */
#include "nimbra/concurrent/event_group.h"

#include "child_process.h"
#include "fatal_check_result.h"

#include "tick_checks.h"

#include <doctest/doctest.h>

#include <semphr.h>
#include <task.h>

namespace {

// An event group that lives as long as the test case.
struct EventGroupFixture {
    EventGroupHandle_t group = nullptr;
    EventGroupFixture() {
        event_group_construct(&group);
        REQUIRE_NE(group, nullptr);
    }
    // Destructing a null handle is itself a fatal check that would end the test process, hence the
    // guard.
    ~EventGroupFixture() {
        if (group != nullptr) event_group_destruct(&group);
    }
};

// Sets `flags` on `group` after `delay` ticks, from a task of its own.
struct DelayedSetter {
    EventGroupHandle_t group;
    uint32_t flags;
    TickType_t delay;
};

// The setter's fields are read before the flags are set. Once the flags are visible the task
// touches only itself, so a test woken by them may let the setter go out of scope.
void delayed_setter_task(void* parameter) {
    auto* setter = static_cast<DelayedSetter*>(parameter);
    vTaskDelay(setter->delay);
    event_group_set(setter->group, setter->flags);
    vTaskDelete(nullptr);
}

// Only the address of `setter` is handed over: the caller must keep it alive until its wait has
// returned.
void start_delayed_setter(DelayedSetter& setter) {
    REQUIRE_EQ(xTaskCreate(delayed_setter_task, "setter", 2048, &setter, 2, nullptr), pdPASS);
}

// Preloaded into outputs, so that a wait which must not write its output can be told from one that
// wrote 0.
constexpr uint32_t UNTOUCHED = 0xdeadbeef;

} // namespace

TEST_CASE_FIXTURE(EventGroupFixture, "event group: set, clear and get") {
    CHECK_EQ(event_group_get(group), 0u);
    CHECK_EQ(event_group_set(group, 0x5), ERROR_NONE);
    CHECK_EQ(event_group_get(group), 0x5u);
    CHECK_EQ(event_group_clear(group, 0x1), ERROR_NONE);
    CHECK_EQ(event_group_get(group), 0x4u);
    // Bit 23 is the highest of the 24 flags an event group offers with 32-bit ticks; 0xffffff
    // below clears them all.
    CHECK_EQ(event_group_set(group, 0x800000), ERROR_NONE);
    CHECK_EQ(event_group_get(group), 0x800004u);
    CHECK_EQ(event_group_clear(group, 0xffffff), ERROR_NONE);
    CHECK_EQ(event_group_get(group), 0u);
}

// The group holds 0x12 and any of 0x3 is awaited, so 0x2 suffices. The output is taken before
// clearing: it reads 0x12 even where 0x10 is left.
TEST_CASE_FIXTURE(EventGroupFixture, "event group: a wait already satisfied returns at once") {
    event_group_set(group, 0x2 | 0x10);
    struct Case {
        bool clearOnExit;
        uint32_t left;
    };
    // Without clearing the flags stay; with it only the awaited 0x2 goes.
    const Case cases[] = {{false, 0x12}, {true, 0x10}};
    for (const Case& c : cases) {
        CAPTURE(c.clearOnExit);
        uint32_t out = UNTOUCHED;
        const TickType_t start = xTaskGetTickCount();
        CHECK_EQ(event_group_wait(group, 0x3, false, c.clearOnExit, &out, 1000), ERROR_NONE);
        CHECK_TICKS(xTaskGetTickCount() - start, 0);
        // The whole group as it stood, not only the requested flags.
        CHECK_EQ(out, 0x12u);
        CHECK_EQ(event_group_get(group), c.left);
        // Puts back what a clearing wait removed, so each case starts from 0x12 in whatever order
        // they stand.
        event_group_set(group, 0x2);
    }
}

// An unmet wait for all flags gives ERROR_RESOURCE if some of them were set and ERROR_TIMEOUT if
// none was. An unmet wait for any flag gives ERROR_TIMEOUT, and an unrelated flag such as 0x4 does
// not count.
TEST_CASE_FIXTURE(EventGroupFixture, "event group: failed waits report how they failed and change nothing") {
    struct Case {
        const char* name;
        uint32_t preset;
        bool awaitAll;
        bool clearOnExit;
        TickType_t timeout;
        error_t expected;
    };
    const Case cases[] = {
        {"all of 0x3, only 0x1 set", 0x1, true, true, 10, ERROR_RESOURCE},
        {"all of 0x3, only 0x2 set, no clearing", 0x2, true, false, 10, ERROR_RESOURCE},
        {"all of 0x3, none set", 0x0, true, true, 10, ERROR_TIMEOUT},
        {"any of 0x3, none set", 0x0, false, true, 10, ERROR_TIMEOUT},
        {"any of 0x3, another flag set", 0x4, false, true, 10, ERROR_TIMEOUT},
        {"all of 0x3, poll", 0x1, true, true, 0, ERROR_RESOURCE},
        {"any of 0x3, poll", 0x0, false, true, 0, ERROR_TIMEOUT},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        event_group_clear(group, 0xffffff);
        event_group_set(group, c.preset);
        uint32_t out = UNTOUCHED;
        const TickType_t start = xTaskGetTickCount();
        CHECK_EQ(event_group_wait(group, 0x3, c.awaitAll, c.clearOnExit, &out, c.timeout), c.expected);
        // A partial match does not end the wait early: ERROR_RESOURCE also comes after the full
        // timeout, and a timeout of 0 returns at once.
        CHECK_TICKS(xTaskGetTickCount() - start, c.timeout);
        CHECK_EQ(out, UNTOUCHED);
        // Holds for the clearing cases too: a failed wait leaves even the flags that did match.
        CHECK_EQ(event_group_get(group), c.preset);
    }
}

TEST_CASE_FIXTURE(EventGroupFixture, "event group: a waiter is released when another task sets the flags") {
    SUBCASE("any flag") {
        DelayedSetter setter {group, 0x8, 7};
        // Read before the task is created, so the 7 ticks of its delay fall inside the measured
        // span.
        const TickType_t start = xTaskGetTickCount();
        start_delayed_setter(setter);
        uint32_t out = 0;
        CHECK_EQ(event_group_wait(group, 0x9, false, true, &out, portMAX_DELAY), ERROR_NONE);
        CHECK_TICKS(xTaskGetTickCount() - start, 7);
        CHECK_EQ(out, 0x8u);
        CHECK_EQ(event_group_get(group), 0u);
    }
    SUBCASE("all flags, the last one set by another task") {
        // 0x1 alone leaves the wait for 0x3 blocked; the setter's 0x2 completes it.
        event_group_set(group, 0x1);
        DelayedSetter setter {group, 0x2, 3};
        start_delayed_setter(setter);
        uint32_t out = 0;
        CHECK_EQ(event_group_wait(group, 0x3, true, false, &out, 50), ERROR_NONE);
        CHECK_EQ(out, 0x3u);
        CHECK_EQ(event_group_get(group), 0x3u);
    }
    SUBCASE("a null output is allowed") {
        DelayedSetter setter {group, 0x1, 1};
        start_delayed_setter(setter);
        CHECK_EQ(event_group_wait(group, 0x1, false, false, nullptr, 50), ERROR_NONE);
    }
}

namespace {

struct Waiter {
    EventGroupHandle_t group;
    uint32_t flags;
    // Written before `done` is given, so it may be read only after `done` was taken.
    error_t result = -1;
    SemaphoreHandle_t done;
};

void waiter_task(void* parameter) {
    auto* waiter = static_cast<Waiter*>(parameter);
    // No clearing, so a waiter that reaches its wait after the set still finds its flags.
    waiter->result = event_group_wait(waiter->group, waiter->flags, true, false, nullptr, 100);
    xSemaphoreGive(waiter->done);
    vTaskDelete(nullptr);
}

} // namespace

// Setting 0x3 satisfies the waiters for 0x1 and 0x3. The one for 0x4 runs out its 100 ticks.
TEST_CASE_FIXTURE(EventGroupFixture, "event group: one set releases every waiter it satisfies") {
    SemaphoreHandle_t done = xSemaphoreCreateCounting(3, 0);
    REQUIRE_NE(done, nullptr);
    Waiter waiters[3] = {{group, 0x1, -1, done}, {group, 0x3, -1, done}, {group, 0x4, -1, done}};
    for (Waiter& waiter : waiters) {
        REQUIRE_EQ(xTaskCreate(waiter_task, "waiter", 2048, &waiter, 2, nullptr), pdPASS);
    }
    event_group_set(group, 0x3);
    // Three takes mean that all results are written and no waiter needs the array or the semaphore
    // any more.
    for (int i = 0; i < 3; i++) REQUIRE_EQ(xSemaphoreTake(done, portMAX_DELAY), pdTRUE);
    CHECK_EQ(waiters[0].result, ERROR_NONE);
    CHECK_EQ(waiters[1].result, ERROR_NONE);
    CHECK_EQ(waiters[2].result, ERROR_TIMEOUT);
    vSemaphoreDelete(done);
}

TEST_CASE("event group: construct and destruct") {
    EventGroupHandle_t group = nullptr;
    event_group_construct(&group);
    CHECK_NE(group, nullptr);
    event_group_destruct(&group);
    CHECK_EQ(group, nullptr);
}

// The expected text has `__null` because GCC and Clang define NULL that way in C++.
TEST_CASE("event group: destructing a null handle is a fatal check") {
    const auto result = nimbra::test::run_in_child([] {
        EventGroupHandle_t group = nullptr;
        event_group_destruct(&group);
    });
    nimbra::test::check_ended_by_fatal_check(result, "*eventGroup != __null");
}

// The first destruct nulls the handle, so the second meets the same check as a handle that was
// never constructed.
TEST_CASE("event group: destructing twice is a fatal check") {
    const auto result = nimbra::test::run_in_child([] {
        EventGroupHandle_t group = nullptr;
        event_group_construct(&group);
        event_group_destruct(&group);
        event_group_destruct(&group);
    });
    nimbra::test::check_ended_by_fatal_check(result, "*eventGroup != __null");
}
