// Queues: copying items in and out, both ends blocking with timeouts, the
// registry.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#include <queue.h>
#include <semphr.h>

#include <cstring>

using namespace host_rtos_test;

namespace {

// Exercises queues from both ends: copying, wrap-around, overwriting, timeouts, reset, deletion,
// the name registry and the FromISR calls. The test body plays one side and spawned tasks the
// other. A task above the runner's priority runs until it blocks and resumes inside the runner's
// call that satisfies it, so locals captured by reference can be checked right after that call.
// FromISR calls only make a task ready and set a flag, so its effects are checked after a yield or
// a further RTOS call.
struct Item {
    int number;
    // With a 4-byte int the fields take 17 bytes, which alignment pads to 20, so an item is larger
    // than a machine word and its size is no power of two.
    char text[13];
};

// Clearing the item first leaves no stray bytes behind the text. snprintf keeps at most 12
// characters and the terminator, so "item 2" fits with room to spare while a very long number
// would be cut.
Item make_item(int number) {
    Item item {};
    item.number = number;
    snprintf(item.text, sizeof(item.text), "item %d", number);
    return item;
}

} // namespace

TEST_CASE("items of any size come out whole and in order, front sends first") {
    QueueHandle_t queue = xQueueCreate(4, sizeof(Item));
    REQUIRE(queue != nullptr);
    Item one = make_item(1);
    Item two = make_item(2);
    Item zero = make_item(0);
    CHECK_EQ(xQueueSend(queue, &one, 0), pdPASS);
    CHECK_EQ(xQueueSendToBack(queue, &two, 0), pdPASS);
    // Sent last but to the front, item 0 overtakes the other two, which gives the order 0, 1, 2
    // below.
    CHECK_EQ(xQueueSendToFront(queue, &zero, 0), pdPASS);
    CHECK_EQ(uxQueueMessagesWaiting(queue), 3u);
    CHECK_EQ(uxQueueSpacesAvailable(queue), 1u);
    CHECK_EQ(uxQueueGetQueueLength(queue), 4u);
    CHECK_EQ(uxQueueGetQueueItemSize(queue), sizeof(Item));
    Item out {};
    // A peek copies without removing, so the loop below receives item 0 once more.
    CHECK_EQ(xQueuePeek(queue, &out, 0), pdPASS);
    CHECK_EQ(out.number, 0);
    CHECK_EQ(uxQueueMessagesWaiting(queue), 3u);
    for (int expected : {0, 1, 2}) {
        REQUIRE_EQ(xQueueReceive(queue, &out, 0), pdPASS);
        CHECK_EQ(out.number, expected);
        CHECK_EQ(std::string(out.text), "item " + std::to_string(expected));
    }
    CHECK_EQ(xQueueReceive(queue, &out, 0), errQUEUE_EMPTY);
    vQueueDelete(queue);
}

TEST_CASE("the ring wraps around many times without losing an item") {
    QueueHandle_t queue = xQueueCreate(3, sizeof(uint64_t));
    uint64_t next_in = 0;
    uint64_t next_out = 0;
    // The first round sends 0, 1 and 2 and receives 0 and 1. Later rounds have room for two and
    // take two, so one item stays behind and the positions in the ring of three shift from round
    // to round.
    for (int round = 0; round < 100; round++) {
        while (xQueueSend(queue, &next_in, 0) == pdPASS) next_in++;
        uint64_t out = 0;
        // The expected number advances only when an item was received, so a lost, repeated or
        // swapped item would show up as a mismatch.
        for (int i = 0; i < 2 && xQueueReceive(queue, &out, 0) == pdPASS; i++) CHECK_EQ(out, next_out++);
    }
    uint64_t out = 0;
    while (xQueueReceive(queue, &out, 0) == pdPASS) CHECK_EQ(out, next_out++);
    // The first round sends 3 items and the other 99 send 2 each, so both counters end at 201 once
    // the rest is drained.
    CHECK_EQ(next_out, next_in);
    vQueueDelete(queue);
}

TEST_CASE("overwrite replaces the single item of a length-1 queue") {
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    int value = 1;
    CHECK_EQ(xQueueOverwrite(queue, &value), pdPASS);
    value = 2;
    // The queue is full at this point, where a plain send with no timeout would be refused.
    CHECK_EQ(xQueueOverwrite(queue, &value), pdPASS);
    CHECK_EQ(uxQueueMessagesWaiting(queue), 1u);
    int out = 0;
    CHECK_EQ(xQueueReceive(queue, &out, 0), pdPASS);
    CHECK_EQ(out, 2);
    vQueueDelete(queue);
}

TEST_CASE("a full queue refuses at once or after the timeout") {
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    int value = 7;
    REQUIRE_EQ(xQueueSend(queue, &value, 0), pdPASS);
    CHECK_EQ(xQueueSend(queue, &value, 0), errQUEUE_FULL);
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(xQueueSend(queue, &value, 40), errQUEUE_FULL);
    // Only a lower bound is checked, since the task may get the processor back later than the tick
    // at which its timeout ends.
    CHECK_GE(xTaskGetTickCount() - start, 40u);
    vQueueDelete(queue);
}

TEST_CASE("an empty queue times out a receiver after its timeout") {
    QueueHandle_t queue = xQueueCreate(2, sizeof(int));
    int out = 0;
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(xQueueReceive(queue, &out, 25), errQUEUE_EMPTY);
    CHECK_GE(xTaskGetTickCount() - start, 25u);
    CHECK_EQ(xQueuePeek(queue, &out, 5), errQUEUE_EMPTY);
    vQueueDelete(queue);
}

TEST_CASE("a blocked receiver gets the item sent before its timeout") {
    TaskSet tasks;
    QueueHandle_t queue = xQueueCreate(2, sizeof(int));
    int received = 0;
    // Neither pdPASS nor errQUEUE_EMPTY, so a receive that never returned cannot pass for a
    // result.
    BaseType_t result = -1;
    TickType_t woke_at = 0;
    tasks.spawn("receiver", 5, [&] {
        result = xQueueReceive(queue, &received, 10000);
        woke_at = xTaskGetTickCount();
    });
    // The receiver is about 3000 ticks into its 10000 when the item is sent. Waking only at the
    // timeout would put it some 7000 ticks after the send, far over the bound of 50 below.
    vTaskDelay(3000);
    const TickType_t sent_at = xTaskGetTickCount();
    int value = 42;
    xQueueSend(queue, &value, 0);
    CHECK_EQ(result, pdPASS);
    CHECK_EQ(received, 42);
    // This check goes first because the tick type is unsigned: if the wake-up were earlier than
    // the send, the difference below would wrap to a huge value.
    CHECK_GE(woke_at, sent_at);
    CHECK_LT(woke_at - sent_at, 50u);  // it ran inside the send, not at its timeout
    vQueueDelete(queue);
}

TEST_CASE("a blocked sender gets room when the receiver takes an item") {
    TaskSet tasks;
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    EventLog log;
    int first = 1;
    xQueueSend(queue, &first, 0);
    tasks.spawn("sender", 5, [&] {
        int second = 2;
        log.add(xQueueSend(queue, &second, portMAX_DELAY) == pdPASS ? "sent" : "refused");
    });
    // An empty log shows that the sender is blocked, not refused.
    CHECK(log.events.empty());
    int out = 0;
    // Taking item 1 frees the only slot. The sender puts 2 into it and logs before this call
    // returns, so the queue is full again for the receive below.
    xQueueReceive(queue, &out, 0);
    CHECK_EQ(out, 1);
    CHECK_EQ(log.joined(), "sent");
    xQueueReceive(queue, &out, 0);
    CHECK_EQ(out, 2);
    vQueueDelete(queue);
}

TEST_CASE("receivers are served highest priority first, then in arrival order") {
    TaskSet tasks;
    EventLog log;
    QueueHandle_t queue = xQueueCreate(4, sizeof(int));
    // "low_1" starts waiting first, yet "high" is to be served before it. Arrival order decides
    // only between the two at 4.
    for (auto [name, priority] : {std::pair {"low_1", 4}, {"high", 6}, {"low_2", 4}}) {
        // The task gets its own copy of the name, because the loop variable is gone while the task
        // is still blocked.
        tasks.spawn(name, static_cast<UBaseType_t>(priority), [&log, queue, name = std::string(name)] {
            int out = 0;
            xQueueReceive(queue, &out, portMAX_DELAY);
            log.add(name + "=" + std::to_string(out));
        });
    }
    // Each send wakes one waiter, which takes the value and logs inside the send, so the values 1,
    // 2 and 3 show the order of service.
    for (int value = 1; value <= 3; value++) xQueueSend(queue, &value, 0);
    CHECK_EQ(log.joined(), "high=1 low_1=2 low_2=3");
    vQueueDelete(queue);
}

TEST_CASE("reset empties the queue and lets blocked senders in") {
    TaskSet tasks;
    QueueHandle_t queue = xQueueCreate(2, sizeof(int));
    int value = 5;
    xQueueSend(queue, &value, 0);
    xQueueSend(queue, &value, 0);
    BaseType_t sender_result = -1;
    tasks.spawn("sender", 5, [&] {
        int mine = 9;
        sender_result = xQueueSend(queue, &mine, portMAX_DELAY);
    });
    // The reset drops both fives and wakes the sender, which puts in its 9 before the call
    // returns. The queue is therefore not empty afterwards but holds exactly that one item.
    CHECK_EQ(xQueueReset(queue), pdPASS);
    CHECK_EQ(sender_result, pdPASS);
    int out = 0;
    CHECK_EQ(xQueueReceive(queue, &out, 0), pdPASS);
    CHECK_EQ(out, 9);
    CHECK_EQ(uxQueueMessagesWaiting(queue), 0u);
    vQueueDelete(queue);
}

// FreeRTOS fails its assertion instead; the host RTOS lets static locks with
// waiters be deleted at exit.
TEST_CASE("deleting a queue releases its waiters with a failure and returns its memory" * doctest::skip(ON_FREERTOS)) {
    TaskSet tasks;
    const size_t free_before = xPortGetFreeHeapSize();
    QueueHandle_t queue = xQueueCreate(8, 64);
    // The storage alone is 8 * 64 = 512 bytes. Free memory falls by more than that, as the queue's
    // own bookkeeping comes from the same heap.
    CHECK_LT(xPortGetFreeHeapSize(), free_before - 8 * 64);
    BaseType_t result = -1;
    tasks.spawn("receiver", 1, [&] {
        // Sixteen 4-byte integers make the 64 bytes that a receive from this queue copies out. A
        // smaller buffer would be overrun.
        int out[16];
        result = xQueueReceive(queue, out, portMAX_DELAY);
    });
    // At priority 1 the receiver has not run yet. It must get the processor here to be waiting on
    // the queue when the queue is deleted.
    let_lower_tasks_run();
    vQueueDelete(queue);
    // The released receiver has to run to store its result, and the idle task has to run to return
    // the ended task's memory, before the heap can match its starting value.
    let_idle_run();
    CHECK_EQ(result, errQUEUE_EMPTY);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("the queue registry names queues until they are unregistered or deleted") {
    QueueHandle_t first = xQueueCreate(1, 1);
    QueueHandle_t second = xQueueCreate(1, 1);
    CHECK_EQ(pcQueueGetName(first), nullptr);
    vQueueAddToRegistry(first, "first");
    vQueueAddToRegistry(second, "second");
    CHECK_EQ(std::string(pcQueueGetName(first)), "first");
    // Adding a registered queue again replaces its name and makes no second entry: a single
    // unregister below is enough to clear it.
    vQueueAddToRegistry(first, "renamed");
    CHECK_EQ(std::string(pcQueueGetName(first)), "renamed");
    vQueueUnregisterQueue(first);
    CHECK_EQ(pcQueueGetName(first), nullptr);
    CHECK_EQ(std::string(pcQueueGetName(second)), "second");
    vQueueDelete(first);
    vQueueDelete(second);
    // The second queue was deleted while still registered. A new queue may get the same memory and
    // thus the same handle, so an entry left behind would give it the old name.
    QueueHandle_t reused = xQueueCreate(1, 1);
    CHECK_EQ(pcQueueGetName(reused), nullptr);
    vQueueDelete(reused);
}

TEST_CASE("FromISR forms never block and tell whether a higher task was woken") {
    TaskSet tasks;
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    int received = 0;
    tasks.spawn("receiver", 5, [&] { xQueueReceive(queue, &received, portMAX_DELAY); });
    BaseType_t woken = pdFALSE;
    int value = 3;
    CHECK_EQ(xQueueSendFromISR(queue, &value, &woken), pdPASS);
    CHECK_EQ(woken, pdTRUE);
    CHECK_EQ(received, 0);  // not yet: it runs at the yield
    portYIELD_FROM_ISR(woken);
    CHECK_EQ(received, 3);
    // The caller clears the flag, because FromISR calls only ever set it. The receiver has ended
    // by now, so neither the accepted send nor the refused one has anyone to wake.
    woken = pdFALSE;
    CHECK_EQ(xQueueSendFromISR(queue, &value, &woken), pdPASS);
    CHECK_EQ(xQueueSendFromISR(queue, &value, &woken), errQUEUE_FULL);
    CHECK_EQ(woken, pdFALSE);
    CHECK_EQ(xQueueIsQueueFullFromISR(queue), pdTRUE);
    int out = 0;
    // The peek leaves the item in place for the receive that follows it.
    CHECK_EQ(xQueuePeekFromISR(queue, &out), pdPASS);
    CHECK_EQ(xQueueReceiveFromISR(queue, &out, &woken), pdPASS);
    CHECK_EQ(xQueueIsQueueEmptyFromISR(queue), pdTRUE);
    CHECK_EQ(uxQueueMessagesWaitingFromISR(queue), 0u);
    vQueueDelete(queue);
}

TEST_CASE("FromISR forms called in a row from task code switch only at the yield") {
    TaskSet tasks;
    EventLog log;
    QueueHandle_t queue = xQueueCreate(2, sizeof(int));
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    EventGroupHandle_t group = xEventGroupCreate();
    tasks.spawn("receiver", 5, [&] {
        int out = 0;
        xQueueReceive(queue, &out, portMAX_DELAY);
        log.add("receiver");
    });
    tasks.spawn("taker", 5, [&] {
        xSemaphoreTake(semaphore, portMAX_DELAY);
        log.add("taker");
    });
    tasks.spawn("waiter", 5, [&] {
        xEventGroupWaitBits(group, 0x1, pdTRUE, pdFALSE, portMAX_DELAY);
        log.add("waiter");
    });
    TaskHandle_t sleeper = tasks.spawn("sleeper", 5, [&] {
        vTaskSuspend(nullptr);
        log.add("sleeper");
    });
    // The calls below share this flag. Once one of them sets it, it stays set, so reading it once
    // at the end is enough.
    BaseType_t woken = pdFALSE;
    int value = 1;
#if !NIMBRA_TEST_ON_HOST_RTOS
    // FreeRTOS's tick would switch to a readied task: hold it off as an interrupt would.
    taskENTER_CRITICAL();
#endif
    // The receiver becomes ready but does not run, so its item is still counted below. If a call
    // switched early, a task's name would appear between the "isr" entries.
    xQueueSendFromISR(queue, &value, &woken);
    log.add("isr");
    xSemaphoreGiveFromISR(semaphore, &woken);
    CHECK_EQ(uxQueueMessagesWaitingFromISR(queue), 1u);
    CHECK_EQ(xQueueIsQueueEmptyFromISR(queue), pdFALSE);
    log.add("isr");
    // This wake-up takes a detour, so "waiter" comes last although its call precedes the resume of
    // "sleeper".
    xEventGroupSetBitsFromISR(group, 0x1, &woken);
    CHECK_EQ(uxTaskPriorityGetFromISR(sleeper), 5u);
    log.add("isr");
    CHECK_EQ(xTaskResumeFromISR(sleeper), pdTRUE);
    CHECK_EQ(xQueueGetMutexHolderFromISR(semaphore), nullptr);
    log.add("isr");
#if !NIMBRA_TEST_ON_HOST_RTOS
    taskEXIT_CRITICAL();
#endif
    CHECK_EQ(woken, pdTRUE);
    portYIELD_FROM_ISR(woken);
    // The event bits are set by the timer service task (3), after the tasks at 5.
    CHECK_EQ(log.joined(), "isr isr isr isr receiver taker sleeper waiter");
    vQueueDelete(queue);
    vSemaphoreDelete(semaphore);
    vEventGroupDelete(group);
}

TEST_CASE("a blocked peek gets the item and leaves it for the next receiver") {
    TaskSet tasks;
    EventLog log;
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    tasks.spawn("peeker", 6, [&] {
        int out = 0;
        xQueuePeek(queue, &out, portMAX_DELAY);
        log.add("peek=" + std::to_string(out));
    });
    tasks.spawn("receiver", 5, [&] {
        int out = 0;
        xQueueReceive(queue, &out, portMAX_DELAY);
        log.add("receive=" + std::to_string(out));
    });
    int value = 8;
    // One send has to satisfy both tasks. The peeker goes first by priority and leaves the item,
    // so the receiver must be woken as well, or it would stay blocked beside a full queue.
    xQueueSend(queue, &value, 0);
    CHECK_EQ(log.joined(), "peek=8 receive=8");
    CHECK_EQ(uxQueueMessagesWaiting(queue), 0u);
    vQueueDelete(queue);
}

TEST_CASE("overwrites from an interrupt wake the receiver, which gets the last value") {
    TaskSet tasks;
    QueueHandle_t mailbox = xQueueCreate(1, sizeof(int));
    int received = 0;
    tasks.spawn("receiver", 5, [&] { xQueueReceive(mailbox, &received, portMAX_DELAY); });
    BaseType_t woken = pdFALSE;
    // The first overwrite readies the receiver and the second replaces the value before it runs.
    // It gets 2 because the item is copied out when the receiver runs, not when it is woken.
    const auto overwrite_twice = [&] {
        int value = 1;
        xQueueOverwriteFromISR(mailbox, &value, &woken);
        value = 2;
        xQueueOverwriteFromISR(mailbox, &value, &woken);
    };
#if NIMBRA_TEST_ON_HOST_RTOS
    // The receiver stays off the processor until the runner makes an RTOS call, so the checks on
    // the flag and the untouched value come before the tick count is read.
    run_in_foreign_thread(overwrite_twice);
    CHECK_EQ(woken, pdTRUE);
    CHECK_EQ(received, 0);
    (void)xTaskGetTickCount();
#else  // FreeRTOS's POSIX port takes no calls from a plain thread: overwrite from task code
    // The critical section keeps a tick from switching to the receiver between the two overwrites,
    // where it would take the 1.
    taskENTER_CRITICAL();
    overwrite_twice();
    taskEXIT_CRITICAL();
    CHECK_EQ(woken, pdTRUE);
    portYIELD_FROM_ISR(woken);
#endif
    CHECK_EQ(received, 2);
    int out = 0;
    // Two overwrites left a single item and the receiver took it, so nothing remains to peek at.
    CHECK_EQ(xQueuePeekFromISR(mailbox, &out), errQUEUE_EMPTY);
    vQueueDelete(mailbox);
}
