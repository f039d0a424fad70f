// Queue sets: which member has something, in arrival order; joining and
// leaving rules; blocking on the set; overwrite, mutex and interrupt sources.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <queue.h>
#include <semphr.h>

using namespace host_rtos_test;

// Checks how a queue set reports which of its members holds an item, with queues, semaphores and a
// mutex as members. The tests add empty members, fill them, select a handle from the set and then
// take from the member it names. Selecting uses up the set's event but leaves the item in the
// member, so the two steps belong together, and a member has to be empty again before it can be
// removed. Where a blocked waiter is needed, a task is spawned at priority 5, which runs as far as
// its wait before the test body goes on.
TEST_CASE("a set names its members in the order their items arrived") {
    QueueHandle_t queue = xQueueCreate(2, sizeof(int));
    SemaphoreHandle_t binary = xSemaphoreCreateBinary();
    SemaphoreHandle_t counting = xSemaphoreCreateCounting(2, 0);
    // The length is the sum of what the members can hold: 2 queue items, 1 binary give and 2
    // counts make 5. A shorter set could run out of room for events while a member still accepts
    // items.
    QueueSetHandle_t set = xQueueCreateSet(2 + 1 + 2);
    REQUIRE(set != nullptr);
    REQUIRE_EQ(xQueueAddToSet(queue, set), pdPASS);
    REQUIRE_EQ(xQueueAddToSet(binary, set), pdPASS);
    REQUIRE_EQ(xQueueAddToSet(counting, set), pdPASS);

    int value = 10;
    xQueueSend(queue, &value, 0);
    xSemaphoreGive(counting);
    xSemaphoreGive(binary);
    value = 11;
    xQueueSend(queue, &value, 0);
    xSemaphoreGive(counting);

    // Handles repeat because the set keeps one event per item, not one per member.
    const QueueSetMemberHandle_t expected[] = {queue, counting, binary, queue, counting};
    int received = 0;
    for (QueueSetMemberHandle_t member : expected) {
        QueueSetMemberHandle_t selected = xQueueSelectFromSet(set, 0);
        REQUIRE_EQ(selected, member);
        if (selected == queue) {
            CHECK_EQ(xQueueReceive(queue, &value, 0), pdPASS);
            // The counter moves on only for queue items, so the two passes through this branch
            // expect 10 and then 11, in sending order.
            CHECK_EQ(value, 10 + received++);
        } else {
            CHECK_EQ(xSemaphoreTake(selected, 0), pdPASS);
        }
    }
    CHECK_EQ(xQueueSelectFromSet(set, 0), nullptr);
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(xQueueSelectFromSet(set, 20), nullptr);
    CHECK_GE(xTaskGetTickCount() - start, 20u);

    // The loop above has drained the members, which removal requires. They leave before the set is
    // deleted, so none still refers to it.
    for (QueueHandle_t member : {queue, binary, counting}) {
        CHECK_EQ(xQueueRemoveFromSet(member, set), pdPASS);
        vQueueDelete(member);
    }
    vQueueDelete(set);
}

TEST_CASE("only an empty queue outside any set joins, and only an empty member leaves") {
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    QueueSetHandle_t set = xQueueCreateSet(1);
    QueueSetHandle_t other = xQueueCreateSet(1);
    int value = 1;

    // This item arrives before the queue joins, so the set would have no event for it.
    xQueueSend(queue, &value, 0);
    CHECK_EQ(xQueueAddToSet(queue, set), pdFAIL);  // not empty
    xQueueReceive(queue, &value, 0);
    CHECK_EQ(xQueueAddToSet(queue, set), pdPASS);
    CHECK_EQ(xQueueAddToSet(queue, set), pdFAIL);    // a member already
    CHECK_EQ(xQueueAddToSet(queue, other), pdFAIL);  // of another set
    CHECK_EQ(xQueueRemoveFromSet(queue, other), pdFAIL);
    CHECK_EQ(xQueueRemoveFromSet(queue, nullptr), pdFAIL);  // a member is not in "no set"

    xQueueSend(queue, &value, 0);
    CHECK_EQ(xQueueRemoveFromSet(queue, set), pdFAIL);  // not empty
    // Selecting takes the event out of the set and receiving takes the item out of the queue.
    // Doing both leaves no stale handle behind that would spoil the later check for an empty set.
    CHECK_EQ(xQueueSelectFromSet(set, 0), queue);
    xQueueReceive(queue, &value, 0);
    CHECK_EQ(xQueueRemoveFromSet(queue, set), pdPASS);
    // In no set, it compares equal to NULL: the removal changes nothing.
    CHECK_EQ(xQueueRemoveFromSet(queue, nullptr), pdPASS);
    // No longer a member: its items reach the set no more.
    xQueueSend(queue, &value, 0);
    CHECK_EQ(xQueueSelectFromSet(set, 0), nullptr);

    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    CHECK_EQ(xQueueAddToSet(mutex, other), pdFAIL);  // a free mutex holds its one item
    vQueueDelete(mutex);
    vQueueDelete(queue);
    vQueueDelete(set);
    vQueueDelete(other);
}

TEST_CASE("a task blocked on a set runs inside the send to a member") {
    TaskSet tasks;
    EventLog log;
    QueueHandle_t first = xQueueCreate(1, sizeof(int));
    QueueHandle_t second = xQueueCreate(1, sizeof(int));
    QueueSetHandle_t set = xQueueCreateSet(2);
    xQueueAddToSet(first, set);
    xQueueAddToSet(second, set);
    tasks.spawn("selector", 5, [&] {
        for (int i = 0; i < 2; i++) {
            // The send to the second queue ends the first wait. The task then receives, logs and
            // blocks here again before that send returns, which is why "second=2" comes ahead of
            // "sent".
            QueueSetMemberHandle_t member = xQueueSelectFromSet(set, portMAX_DELAY);
            int value = 0;
            // No timeout is needed: the set named this member because it has an item, and no other
            // task receives from it.
            xQueueReceive(member, &value, 0);
            log.add(std::string(member == first ? "first=" : "second=") + std::to_string(value));
        }
    });
    int value = 2;
    xQueueSend(second, &value, 0);
    log.add("sent");
    value = 1;
    xQueueSend(first, &value, 0);
    CHECK_EQ(log.joined(), "second=2 sent first=1");
    xQueueRemoveFromSet(first, set);
    xQueueRemoveFromSet(second, set);
    vQueueDelete(first);
    vQueueDelete(second);
    vQueueDelete(set);
}

TEST_CASE("an overwrite that replaces an item adds no event") {
    QueueHandle_t mailbox = xQueueCreate(1, sizeof(int));
    QueueSetHandle_t set = xQueueCreateSet(1);
    xQueueAddToSet(mailbox, set);
    int value = 1;
    CHECK_EQ(xQueueOverwrite(mailbox, &value), pdPASS);
    value = 2;
    CHECK_EQ(xQueueOverwrite(mailbox, &value), pdPASS);
    // A set is itself a queue of handles, so its pending events are counted with the plain queue
    // call. A second event would outlive the single item and name an empty mailbox.
    CHECK_EQ(uxQueueMessagesWaiting(set), 1u);
    CHECK_EQ(xQueueSelectFromSet(set, 0), mailbox);
    CHECK_EQ(xQueueReceive(mailbox, &value, 0), pdPASS);
    CHECK_EQ(value, 2);
    xQueueRemoveFromSet(mailbox, set);
    vQueueDelete(mailbox);
    vQueueDelete(set);
}

TEST_CASE("a taken mutex in a set is named when it is given back") {
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    QueueSetHandle_t set = xQueueCreateSet(1);
    // Taking the mutex empties it, which is what lets it join.
    REQUIRE_EQ(xSemaphoreTake(mutex, 0), pdPASS);
    REQUIRE_EQ(xQueueAddToSet(mutex, set), pdPASS);
    CHECK_EQ(xQueueSelectFromSet(set, 0), nullptr);
    xSemaphoreGive(mutex);
    CHECK_EQ(xQueueSelectFromSet(set, 0), mutex);
    CHECK_EQ(xSemaphoreTake(mutex, 0), pdPASS);
    // The mutex leaves while it is held, since held counts as empty. Giving it back first would
    // make the removal fail.
    CHECK_EQ(xQueueRemoveFromSet(mutex, set), pdPASS);
    xSemaphoreGive(mutex);
    vQueueDelete(mutex);
    vQueueDelete(set);
}

TEST_CASE("items sent from an interrupt wake the task waiting on the set") {
    TaskSet tasks;
    EventLog log;
    QueueHandle_t queue = xQueueCreate(2, sizeof(int));
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    QueueSetHandle_t set = xQueueCreateSet(3);
    xQueueAddToSet(queue, set);
    xQueueAddToSet(semaphore, set);
    tasks.spawn("selector", 5, [&] {
        QueueSetMemberHandle_t member = xQueueSelectFromSet(set, portMAX_DELAY);
        log.add(member == semaphore ? "semaphore" : "queue");
    });
    BaseType_t woken = pdFALSE;
#if NIMBRA_TEST_ON_HOST_RTOS
    // The give comes from a thread that is no task, so the switch to the selector is left to the
    // runner's next RTOS call, the tick count read below.
    run_in_foreign_thread([&] { xSemaphoreGiveFromISR(semaphore, &woken); });
    CHECK_EQ(woken, pdTRUE);
    (void)xTaskGetTickCount();
#else  // FreeRTOS's POSIX port takes no calls from a plain thread: give from task code
    xSemaphoreGiveFromISR(semaphore, &woken);
    CHECK_EQ(woken, pdTRUE);
    // The give has only made the selector ready. Without this yield the log could still be empty
    // when it is checked.
    portYIELD_FROM_ISR(woken);
#endif
    CHECK_EQ(log.joined(), "semaphore");

    int value = 7;
    woken = pdFALSE;
    CHECK_EQ(xQueueSendFromISR(queue, &value, &woken), pdPASS);
    // The semaphore's event was used up by the selector, so the queue's event is the only one
    // left.
    CHECK_EQ(xQueueSelectFromSetFromISR(set), queue);
    CHECK_EQ(xQueueSelectFromSetFromISR(set), nullptr);
    // Only events were selected, so both members still hold an item. The reset and the take empty
    // them, or the removals would be refused.
    xQueueReset(queue);
    xSemaphoreTake(semaphore, 0);
    xQueueRemoveFromSet(queue, set);
    xQueueRemoveFromSet(semaphore, set);
    vQueueDelete(queue);
    vQueueDelete(semaphore);
    vQueueDelete(set);
}

TEST_CASE("a task waiting on a member itself is not woken while the member is in a set") {
    TaskSet tasks;
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    QueueSetHandle_t set = xQueueCreateSet(1);
    // The start value is neither pdPASS nor errQUEUE_EMPTY, so it shows that the receive has not
    // returned yet.
    BaseType_t result = -1;
    tasks.spawn("direct", 5, [&] {
        int out = 0;
        result = xQueueReceive(queue, &out, 50);
    });
    // The task is already blocked on the queue here. A waiter does not keep the queue from
    // joining, only an item would.
    xQueueAddToSet(queue, set);
    int value = 1;
    xQueueSend(queue, &value, 0);
    CHECK_EQ(result, -1);  // the set heard of the item, the direct waiter did not
    CHECK_EQ(xQueueSelectFromSet(set, 0), queue);
    xQueueReceive(queue, &value, 0);
    // The item is gone again before the waiter's 50 ticks are up. Sleeping for 60 outlasts them,
    // so the waiter has timed out on an empty queue by the next check.
    vTaskDelay(60);
    CHECK_EQ(result, errQUEUE_EMPTY);
    xQueueRemoveFromSet(queue, set);
    vQueueDelete(queue);
    vQueueDelete(set);
}
