// Direct to task notifications: the actions, waits with their clearing
// rules, the counting form, indexes, and the forms for interrupts (from task
// code and from a thread that is not a task).
#include "task_fixture.h"

#include <doctest/doctest.h>

using namespace host_rtos_test;

namespace {

// The calling task's notification at index, made not pending.
uint32_t take_value(UBaseType_t index) {
    uint32_t value = 0;
    // Both clear masks are 0 and the wait is 0 ticks, so the call returns at once and drops only
    // the pending state. The value itself stays stored, and is reported even when nothing was
    // pending.
    xTaskNotifyWaitIndexed(index, 0, 0, &value, 0);
    return value;
}

} // namespace

TEST_CASE("each action changes the value as documented, without overwrite refusing a pending notification") {
    TaskHandle_t me = xTaskGetCurrentTaskHandle();
    // Every row starts from the value 0x05. Setting bits gives 0x05 | 0x12 = 0x17 and incrementing
    // gives 0x06. The 0x99 in the rows for no action and increment shows that those actions ignore
    // their argument.
    const struct {
        const char* what;
        eNotifyAction action;
        bool is_pending;
        uint32_t value;
        BaseType_t result;
        uint32_t after;
    } cases[] = {
        {"no action", eNoAction, false, 0x99, pdPASS, 0x05},
        {"set bits", eSetBits, true, 0x12, pdPASS, 0x17},
        {"increment", eIncrement, false, 0x99, pdPASS, 0x06},
        {"overwrite a pending one", eSetValueWithOverwrite, true, 0x99, pdPASS, 0x99},
        {"without overwrite, none pending", eSetValueWithoutOverwrite, false, 0x99, pdPASS, 0x99},
        {"without overwrite, one pending", eSetValueWithoutOverwrite, true, 0x99, pdFAIL, 0x05},
    };
    for (UBaseType_t index = 0; index < configTASK_NOTIFICATION_ARRAY_ENTRIES; index++) {
        for (const auto& row : cases) {
            CAPTURE(row.what);
            CAPTURE(index);
            // Overwriting cannot be refused, so this gives a known value and a pending state
            // whatever the previous row left behind.
            xTaskNotifyIndexed(me, index, 0x05, eSetValueWithOverwrite);
            // Clearing the state keeps the value 0x05, and reports pdPASS because the line before
            // made the notification pending.
            if (!row.is_pending) CHECK_EQ(xTaskNotifyStateClearIndexed(me, index), pdPASS);
            uint32_t previous = 0;
            CHECK_EQ(xTaskNotifyAndQueryIndexed(me, index, row.value, row.action, &previous), row.result);
            CHECK_EQ(previous, 0x05u);
            uint32_t value = 0;
            // Every action leaves the notification pending, even a refused one.
            CHECK_EQ(xTaskNotifyWaitIndexed(index, 0, 0, &value, 0), pdTRUE);
            CHECK_EQ(value, row.after);
            // The first wait consumed the pending state, so a second one finds nothing.
            CHECK_EQ(xTaskNotifyWaitIndexed(index, 0, 0, &value, 0), pdFALSE);
        }
    }
}

TEST_CASE("indexes are independent, and the plain forms use index 0") {
    TaskHandle_t me = xTaskGetCurrentTaskHandle();
    take_value(0);
    take_value(1);
    // Taking the values above cleared only the pending states; the stored bits must be zeroed
    // separately, or they would leak in from earlier cases that ran in this same task.
    ulTaskNotifyValueClearIndexed(me, 0, ~0u);
    ulTaskNotifyValueClearIndexed(me, 1, ~0u);
    xTaskNotifyIndexed(me, 1, 7, eSetValueWithOverwrite);
    CHECK_EQ(xTaskNotifyWait(0, 0, nullptr, 0), pdFALSE);
    // Index 0 is set to 3 and then incremented to 4, while index 1 keeps its 7.
    xTaskNotify(me, 3, eSetValueWithOverwrite);
    xTaskNotifyGive(me);
    CHECK_EQ(take_value(0), 4u);
    CHECK_EQ(take_value(1), 7u);
}

TEST_CASE("wait clears entry bits only when nothing is pending and exit bits only when something came") {
    TaskHandle_t me = xTaskGetCurrentTaskHandle();
    SUBCASE("pending: no entry clearing, value reported before exit clearing") {
        xTaskNotify(me, 0xff, eSetValueWithOverwrite);
        uint32_t value = 0;
        CHECK_EQ(xTaskNotifyWait(0x0f, 0x01, &value, 100), pdTRUE);
        CHECK_EQ(value, 0xffu);
        // A null handle means the calling task, and a mask of 0 clears nothing, so this only reads
        // the value. 0xff without the exit bit 0x01 is 0xfe; had the entry mask 0x0f been applied,
        // the low four bits would be gone.
        CHECK_EQ(ulTaskNotifyValueClear(nullptr, 0), 0xfeu);
    }
    SUBCASE("nothing pending: entry clearing, timeout, no exit clearing") {
        xTaskNotify(me, 0xff, eSetValueWithOverwrite);
        xTaskNotifyStateClear(nullptr);
        uint32_t value = 0;
        const TickType_t start = xTaskGetTickCount();
        // The entry mask turns 0xff into 0xf0. Had the exit mask 0xf0 been applied after the
        // timeout, the read below would give 0.
        CHECK_EQ(xTaskNotifyWait(0x0f, 0xf0, &value, 30), pdFALSE);
        CHECK_GE(xTaskGetTickCount() - start, 30u);
        CHECK_EQ(value, 0xf0u);
        CHECK_EQ(ulTaskNotifyValueClear(nullptr, 0), 0xf0u);
    }
}

TEST_CASE("a waiting task wakes only for its own index, inside the notifying call") {
    TaskSet tasks;
    EventLog log;
    TaskHandle_t waiter = tasks.spawn("waiter", 5, [&] {
        uint32_t value = 0;
        const BaseType_t result = xTaskNotifyWaitIndexed(1, 0, ~0u, &value, portMAX_DELAY);
        log.add("woke " + std::to_string(result) + " " + std::to_string(value));
    });
    // Waiting for ever is blocked, not suspended, and resume does not end it.
    CHECK_EQ(eTaskGetState(waiter), eBlocked);
    vTaskResume(waiter);
    CHECK_EQ(eTaskGetState(waiter), eBlocked);
    xTaskNotifyIndexed(waiter, 0, 1, eSetBits);
    CHECK(log.events.empty());
    // The waiter's priority 5 is above the runner's 2, so it logs before this call returns and its
    // entry comes ahead of "notifier".
    xTaskNotifyIndexed(waiter, 1, 42, eSetValueWithOverwrite);
    log.add("notifier");
    CHECK_EQ(log.joined(), "woke 1 42 notifier");
}

TEST_CASE("the counting form decrements or clears, and blocks while the count is 0") {
    TaskHandle_t me = xTaskGetCurrentTaskHandle();
    // Index 0 is shared with the other cases run by this task, so a count left over from them is
    // drained first.
    while (ulTaskNotifyTake(pdTRUE, 0) != 0) {
    }
    for (int i = 0; i < 3; i++) xTaskNotifyGive(me);
    // The take returns the count before changing it: 3 leaves 2, then 2 leaves 1, and the clearing
    // take returns 1 and leaves 0.
    CHECK_EQ(ulTaskNotifyTake(pdFALSE, 0), 3u);
    CHECK_EQ(ulTaskNotifyTake(pdFALSE, 0), 2u);
    CHECK_EQ(ulTaskNotifyTake(pdTRUE, 0), 1u);
    CHECK_EQ(ulTaskNotifyTake(pdTRUE, 0), 0u);
    xTaskNotifyGive(me);
    xTaskNotifyGive(me);
    CHECK_EQ(ulTaskNotifyTake(pdTRUE, 0), 2u);
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(ulTaskNotifyTake(pdTRUE, 25), 0u);
    CHECK_GE(xTaskGetTickCount() - start, 25u);

    TaskSet tasks;
    // 99 is a count the take cannot return here, so finding it unchanged shows that the taker is
    // still blocked.
    uint32_t taken = 99;
    TaskHandle_t taker = tasks.spawn("taker", 5, [&] { taken = ulTaskNotifyTakeIndexed(1, pdFALSE, 1000); });
    CHECK_EQ(taken, 99u);
    xTaskNotifyGiveIndexed(taker, 1);
    CHECK_EQ(taken, 1u);
}

TEST_CASE("FromISR forms ready the task without switching and say whether it outranks the running one") {
    TaskSet tasks;
    EventLog log;
    TaskHandle_t high = tasks.spawn("high", 5, [&] {
        log.add("high " + std::to_string(ulTaskNotifyTake(pdTRUE, portMAX_DELAY)));
    });
    TaskHandle_t low = tasks.spawn("low", 1, [&] {
        log.add("low " + std::to_string(ulTaskNotifyTake(pdTRUE, portMAX_DELAY)));
    });
    // The low task has priority 1, below the runner, so it reaches its wait only when the runner
    // lets it run.
    let_lower_tasks_run();

#if NIMBRA_TEST_ON_HOST_RTOS  // FreeRTOS's POSIX port takes no calls from a plain thread
    SUBCASE("from a thread that is not a task") {
        BaseType_t high_woken = pdFALSE;
        BaseType_t low_woken = pdFALSE;
        // Starts at 1 so that the 0 checked below must have been written by the query.
        uint32_t previous = 1;
        run_in_foreign_thread([&] {
            vTaskNotifyGiveFromISR(high, &high_woken);
            xTaskNotifyAndQueryFromISR(low, 0, eIncrement, &previous, &low_woken);
        });
        CHECK_EQ(high_woken, pdTRUE);
        CHECK_EQ(low_woken, pdFALSE);
        CHECK_EQ(previous, 0u);
        CHECK(log.events.empty());
        // The readied task takes over at the running task's next RTOS call.
        (void)xTaskGetTickCount();
        CHECK_EQ(log.joined(), "high 1");
    }
#endif
    SUBCASE("from task code") {
        BaseType_t woken = pdFALSE;
        CHECK_EQ(xTaskNotifyFromISR(high, 0, eIncrement, &woken), pdPASS);
        CHECK_EQ(xTaskNotifyIndexedFromISR(low, 0, 5, eSetValueWithoutOverwrite, nullptr), pdPASS);
        CHECK_EQ(woken, pdTRUE);
        CHECK(log.events.empty());
        // The high task has been ready since the first call, but runs only at this explicit yield,
        // which switches because the flag was set.
        portYIELD_FROM_ISR(woken);
        CHECK_EQ(log.joined(), "high 1");
    }
    let_lower_tasks_run();
    // Only the prefix is compared because the count differs by subcase: 1 after the increment, 5
    // after the value was set.
    CHECK_EQ(log.events.back().substr(0, 3), "low");
}

TEST_CASE("a task suspended in its wait stops waiting, and finds what arrived meanwhile") {
    TaskSet tasks;
    // -1 is neither pdTRUE nor pdFALSE, so it marks a wait that has not returned.
    BaseType_t result = -1;
    TickType_t woke_at = 0;
    TaskHandle_t waiter = tasks.spawn("waiter", 5, [&] {
        result = xTaskNotifyWait(0, 0, nullptr, 1000);
        woke_at = xTaskGetTickCount();
    });
    const TickType_t start = xTaskGetTickCount();
    vTaskSuspend(waiter);
    SUBCASE("nothing arrived") {
        vTaskDelay(10);
        vTaskResume(waiter);
        CHECK_EQ(result, pdFALSE);
    }
    SUBCASE("a notification arrived") {
        // The notification is recorded, but does not wake a suspended task; the wait returns only
        // after the resume and then reports it.
        xTaskNotify(waiter, 1, eSetBits);
        CHECK_EQ(result, -1);
        vTaskDelay(10);
        vTaskResume(waiter);
        CHECK_EQ(result, pdTRUE);
    }
    // The waiter resumes after about 10 ticks, so a difference below 1000 shows that it did not go
    // back to waiting out its timeout.
    CHECK_LT(woke_at - start, 1000u);
}

TEST_CASE("state and value clearing of another task report what they found") {
    TaskSet tasks;
    TaskHandle_t idle_one = tasks.spawn("sleeper", 1, [] { vTaskDelay(portMAX_DELAY); });
    CHECK_EQ(xTaskNotifyStateClear(idle_one), pdFAIL);
    xTaskNotify(idle_one, 0xf0f0, eSetValueWithOverwrite);
    CHECK_EQ(xTaskNotifyStateClear(idle_one), pdPASS);
    CHECK_EQ(xTaskNotifyStateClear(idle_one), pdFAIL);
    // The value returned is the one before clearing; 0xf0f0 without 0x00f0 leaves 0xf000, which
    // the next call reads with an empty mask.
    CHECK_EQ(ulTaskNotifyValueClear(idle_one, 0x00f0), 0xf0f0u);
    CHECK_EQ(ulTaskNotifyValueClear(idle_one, 0), 0xf000u);
    CHECK_EQ(ulTaskNotifyValueClearIndexed(idle_one, 1, ~0u), 0u);
}
