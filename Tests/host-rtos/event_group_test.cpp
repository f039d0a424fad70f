// Event groups: waiting for any or all bits, clearing on exit, rendezvous.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>

using namespace host_rtos_test;

namespace {

// Owns the event group for one test. A test that starts tasks declares its TaskSet before this, so
// the group is destroyed first and no task may still need it by then.
struct Group {
    EventGroupHandle_t handle = xEventGroupCreate();
    ~Group() { vEventGroupDelete(handle); }
};

} // namespace

TEST_CASE("set, clear and get") {
    Group group;
    CHECK_EQ(xEventGroupGetBits(group.handle), 0u);
    // The result is the value after setting, while clearing returns the value before it.
    CHECK_EQ(xEventGroupSetBits(group.handle, 0x5), 0x5u);
    CHECK_EQ(xEventGroupClearBits(group.handle, 0x1), 0x5u);  // the bits before clearing
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x4u);
    // All 24 bits that are usable with a 32-bit event type; the top byte is left alone.
    CHECK_EQ(xEventGroupSetBits(group.handle, 0x00ffffff), 0x00ffffffu);
    CHECK_EQ(xEventGroupGetBitsFromISR(group.handle), 0x00ffffffu);
}

TEST_CASE("waits that are met at once") {
    struct Case {
        EventBits_t initial;
        EventBits_t wanted;
        BaseType_t wait_all;
        BaseType_t clear_on_exit;
        EventBits_t left;
    };
    const Case cases[] = {
        {0x2, 0x3, pdFALSE, pdFALSE, 0x2},
        {0x2 | 0x8, 0x3, pdFALSE, pdTRUE, 0x8},  // only the wanted bits are cleared
        {0x7, 0x3, pdTRUE, pdTRUE, 0x4},
        {0x7, 0x3, pdTRUE, pdFALSE, 0x7},
    };
    for (const Case& c : cases) {
        Group group;
        xEventGroupSetBits(group.handle, c.initial);
        // The call takes clear-on-exit before wait-for-all, the reverse of the order in the
        // table's rows.
        const EventBits_t result = xEventGroupWaitBits(group.handle, c.wanted, c.clear_on_exit, c.wait_all, 0);
        CHECK_EQ(result, c.initial);  // the full value, before clearing
        CHECK_EQ(xEventGroupGetBits(group.handle), c.left);
    }
}

TEST_CASE("a wait for all bits times out when only some are set, clearing nothing") {
    Group group;
    xEventGroupSetBits(group.handle, 0x1);
    const TickType_t start = xTaskGetTickCount();
    const EventBits_t result = xEventGroupWaitBits(group.handle, 0x3, pdTRUE, pdTRUE, 10);
    CHECK_GE(xTaskGetTickCount() - start, 10u);
    CHECK_EQ(result, 0x1u);
    // Clear on exit was asked for, but it applies only to a wait that was met.
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x1u);
    // A timeout of 0 polls.
    CHECK_EQ(xEventGroupWaitBits(group.handle, 0x2, pdTRUE, pdFALSE, 0), 0x1u);
}

TEST_CASE("setting bits releases every waiter they satisfy, each with the bits it saw") {
    TaskSet tasks;
    Group group;
    EventLog log;
    // The arguments are captured by value because the task outlives this call; the group and the
    // log are references to the test's locals.
    auto waiter = [&](const char* name, EventBits_t wanted, BaseType_t wait_all, BaseType_t clear) {
        tasks.spawn(name, 5, [&, name, wanted, wait_all, clear] {
            const EventBits_t seen = xEventGroupWaitBits(group.handle, wanted, clear, wait_all, portMAX_DELAY);
            char text[32];
            snprintf(text, sizeof(text), "%s:%x", name, static_cast<unsigned>(seen));
            log.add(text);
        });
    };
    waiter("any12", 0x3, pdFALSE, pdTRUE);
    waiter("all12", 0x3, pdTRUE, pdFALSE);
    waiter("any4", 0x4, pdFALSE, pdFALSE);
    // Satisfies only any12, which clears the bit on its way out. The others stay blocked, as all12
    // needs 0x3 and any4 needs 0x4.
    xEventGroupSetBits(group.handle, 0x1);
    CHECK_EQ(log.joined(), "any12:1");
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x0u);  // cleared on exit by any12
    // The value becomes 0x7 and meets both remaining waits in one call. Each sees all of it, not
    // just its own bits, and neither clears.
    xEventGroupSetBits(group.handle, 0x3 | 0x4);
    CHECK_EQ(log.joined(), "any12:1 all12:7 any4:7");
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x7u);
}

TEST_CASE("a task waiting for bits of a higher priority preempts the setter") {
    TaskSet tasks;
    Group group;
    EventLog log;
    tasks.spawn("waiter", 5, [&] {
        xEventGroupWaitBits(group.handle, 0x10, pdTRUE, pdFALSE, portMAX_DELAY);
        log.add("waiter");
    });
    // The waiter outranks the test, so it runs and logs before this call returns.
    xEventGroupSetBits(group.handle, 0x10);
    log.add("setter");
    CHECK_EQ(log.joined(), "waiter setter");
}

TEST_CASE("sync: the last of three tasks to arrive releases all, and the bits are cleared") {
    TaskSet tasks;
    Group group;
    constexpr EventBits_t ALL = 0x1 | 0x2 | 0x4;
    EventBits_t seen[2] = {};
    // Each task sets its own bit and blocks for the full set, so after both spawns the group holds
    // 0x1 | 0x2 = 0x3.
    tasks.spawn("one", 5, [&] { seen[0] = xEventGroupSync(group.handle, 0x1, ALL, portMAX_DELAY); });
    tasks.spawn("two", 5, [&] { seen[1] = xEventGroupSync(group.handle, 0x2, ALL, portMAX_DELAY); });
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x3u);
    // Adds the last bit, so it is met without waiting. It returns 0x7, the value before the
    // rendezvous cleared the bits.
    const EventBits_t mine = xEventGroupSync(group.handle, 0x4, ALL, 100);
    CHECK_EQ(mine, ALL);
    vTaskDelay(1);
    CHECK_EQ(seen[0], ALL);
    CHECK_EQ(seen[1], ALL);
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x0u);
}

TEST_CASE("sync times out when a party does not arrive, leaving its own bit set") {
    Group group;
    const EventBits_t seen = xEventGroupSync(group.handle, 0x1, 0x3, 15);
    CHECK_EQ(seen, 0x1u);
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x1u);
}

TEST_CASE("FromISR set and clear are carried out by the timer service task") {
    TaskSet tasks;
    Group group;
    bool released = false;
    tasks.spawn("waiter", 5, [&] {
        xEventGroupWaitBits(group.handle, 0x8, pdFALSE, pdFALSE, portMAX_DELAY);
        released = true;
    });
    BaseType_t woken = pdFALSE;
    CHECK_EQ(xEventGroupSetBitsFromISR(group.handle, 0x8, &woken), pdPASS);
    // The timer service task (3) outranks the test runner (2), though not the waiter.
    CHECK_EQ(woken, pdTRUE);
    // The set was only queued so far. Yielding lets the timer service task carry it out, which
    // releases the waiter before the test goes on.
    portYIELD_FROM_ISR(woken);
    CHECK(released);
    CHECK_EQ(xEventGroupClearBitsFromISR(group.handle, 0x8), pdPASS);
    // The clear reports no woken flag, so the test yields by itself to let the timer service task
    // run.
    taskYIELD();
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x0u);

    // From a task above the timer service task, nothing changes until it blocks.
    EventBits_t seen = 0xff;
    // At priority 5 this task keeps the timer service task (3) from running, so it still reads 0.
    // Once it ends, the service task runs ahead of the test (2) and sets the bit.
    tasks.spawn("high", 5, [&] {
        woken = pdFALSE;
        xEventGroupSetBitsFromISR(group.handle, 0x2, &woken);
        seen = xEventGroupGetBits(group.handle);
    });
    CHECK_EQ(woken, pdFALSE);
    CHECK_EQ(seen, 0x0u);
    CHECK_EQ(xEventGroupGetBits(group.handle), 0x2u);
}

TEST_CASE("deleting a group releases its waiters with no bits") {
    TaskSet tasks;
    EventGroupHandle_t group = xEventGroupCreate();
    EventBits_t seen = 0xff;
    // An unwanted bit is set, so a result of 0 can be told from the group's value of 0x2, just as
    // the initial 0xff shows whether the wait returned at all.
    xEventGroupSetBits(group, 0x2);
    // Of lower priority than the test, so it needs a chance to run twice: once to block on the
    // group, and once after the deletion to store its result.
    tasks.spawn("waiter", 1, [&] { seen = xEventGroupWaitBits(group, 0x1, pdFALSE, pdFALSE, portMAX_DELAY); });
    let_lower_tasks_run();
    vEventGroupDelete(group);
    let_lower_tasks_run();
    CHECK_EQ(seen, 0u);
}
