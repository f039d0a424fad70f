/*
 * Exercises the dispatcher from both ends: run order, items queued during a consume, timeouts,
 * contention for the lock, shutdown, long queues and the free. Most cases dispatch record with an
 * Item, whose Journal then holds the id and task of each run. Ticks measured around a call tell an
 * immediate return from a wait. DispatcherLockHolder keeps the lock busy for a set number of
 * ticks, and the shutdown cases set the flag in DispatcherData directly. Items are queued by
 * pointer, so they have to outlive the consume that runs them.
 */
#include "nimbra/concurrent/dispatcher.h"
#include "nimbra/concurrent/event_group.h"

#include "child_process.h"
#include "dispatcher_test_support.h"

#include "tick_checks.h"

#include <doctest/doctest.h>

#include <FreeRTOS.h>
#include <task.h>

#include <string>
#include <unistd.h>
#include <vector>

using concurrency_test::DispatcherLockHolder;

namespace {

struct Run {
    int id;
    TaskHandle_t task;
};

// Dispatched items record that they ran, in which order and in which task.
struct Journal {
    DispatcherData* dispatcher = nullptr;
    std::vector<Run> runs;
};

struct Item {
    Journal* journal;
    int id;
    // Dispatched from inside this item when not null.
    Item* follow_up = nullptr;
};

// Notes its own run before it dispatches the follow-up, which again uses this function, so a chain
// of items can queue itself link by link.
void record(void* context) {
    auto* item = static_cast<Item*>(context);
    item->journal->runs.push_back({item->id, xTaskGetCurrentTaskHandle()});
    if (item->follow_up != nullptr) {
        CHECK_EQ(dispatcher_dispatch_timed(item->journal->dispatcher, item->follow_up, record, 0), ERROR_NONE);
    }
}

// The ids in run order, as text so that a failed check shows them.
std::string ids(const Journal& journal) {
    std::string result;
    for (const Run& run : journal.runs) {
        if (!result.empty()) result += ' ';
        result += std::to_string(run.id);
    }
    return result;
}

struct DispatcherFixture {
    Journal journal;
    // Another name for the pointer inside the journal, so that the tests and record use the same
    // dispatcher. The journal is declared first because members are initialised in that order.
    DispatcherData*& dispatcher = journal.dispatcher;
    DispatcherFixture() {
        dispatcher = dispatcher_alloc();
        REQUIRE_NE(dispatcher, nullptr);
    }
    // Frees the dispatcher at the end of each fixture case, so those cases must not free it
    // themselves.
    ~DispatcherFixture() {
        if (dispatcher != nullptr) dispatcher_free(dispatcher);
    }
};

} // namespace

TEST_CASE_FIXTURE(DispatcherFixture, "dispatcher: one consume runs the queued items in order, in its own task") {
    Item items[3] = {{&journal, 1}, {&journal, 2}, {&journal, 3}};
    for (Item& item : items) CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &item, record, 0), ERROR_NONE);
    // Dispatching only queues: nothing may have run before the consume.
    CHECK(journal.runs.empty());

    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_NONE);
    CHECK_TICKS(xTaskGetTickCount() - start, 0);
    CHECK_EQ(ids(journal), std::string("1 2 3"));
    for (const Run& run : journal.runs) CHECK_EQ(run.task, xTaskGetCurrentTaskHandle());
}

TEST_CASE_FIXTURE(DispatcherFixture, "dispatcher: items queued during a consume run in the same consume") {
    // Built from the end of the chain backwards, because each item needs the address of its
    // follow-up. The queue starts as 1, 10. Running 1 appends 2 behind 10, and running 2 appends
    // 3, which gives the order 1 10 2 3.
    Item third {&journal, 3};
    Item second {&journal, 2, &third};
    Item first {&journal, 1, &second};
    Item other {&journal, 10};
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &first, record, 0), ERROR_NONE);
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &other, record, 0), ERROR_NONE);
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_NONE);
    CHECK_EQ(ids(journal), std::string("1 10 2 3"));

    // The follow-ups set the flag again for work that already ran.
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_NONE);
    CHECK_EQ(journal.runs.size(), 4u);
    // The consume before this one used up the leftover flag, so now there is nothing to wake for.
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_TIMEOUT);
}

TEST_CASE_FIXTURE(DispatcherFixture, "dispatcher: a consume after the queue was drained returns at once") {
    // The follow-up is queued after the consume cleared the flag, runs in that
    // same consume and leaves the flag set over an empty queue.
    Item second {&journal, 2};
    Item first {&journal, 1, &second};
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &first, record, 0), ERROR_NONE);
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_NONE);
    CHECK_EQ(ids(journal), std::string("1 2"));

    // With a timeout of 1000 ticks, an elapsed time of 0 shows that the leftover flag ended the
    // wait, and not the timeout.
    const TickType_t start = xTaskGetTickCount();
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 1000), ERROR_NONE);
    CHECK_TICKS(xTaskGetTickCount() - start, 0);
    CHECK_EQ(journal.runs.size(), 2u);
}

TEST_CASE_FIXTURE(DispatcherFixture, "dispatcher: a consume on an idle dispatcher times out") {
    struct Case {
        TickType_t timeout;
    };
    // Zero must return at once, and the others must wait for their full time and no shorter.
    for (const Case c : {Case {0}, Case {1}, Case {5}, Case {37}}) {
        CAPTURE(c.timeout);
        const TickType_t start = xTaskGetTickCount();
        CHECK_EQ(dispatcher_consume_timed(dispatcher, c.timeout), ERROR_TIMEOUT);
        CHECK_TICKS(xTaskGetTickCount() - start, c.timeout);
    }
}

namespace {

// Dispatches one item after a delay, from a task of its own.
struct LateProducer {
    DispatcherData* dispatcher;
    Item* item;
    TickType_t delay;
    error_t result = -1;
    // Static, so that it can serve as a task function; the object comes in through the parameter
    // and has to live until the result is stored.
    static void task(void* parameter) {
        auto* producer = static_cast<LateProducer*>(parameter);
        vTaskDelay(producer->delay);
        producer->result = dispatcher_dispatch_timed(producer->dispatcher, producer->item, record, 0);
        vTaskDelete(nullptr);
    }
};

} // namespace

TEST_CASE_FIXTURE(DispatcherFixture, "dispatcher: a waiting consume wakes for work from another task") {
    Item item {&journal, 7};
    LateProducer producer {dispatcher, &item, 12};
    const TickType_t start = xTaskGetTickCount();
    REQUIRE_EQ(xTaskCreate(LateProducer::task, "late_producer", 2048, &producer, 2, nullptr), pdPASS);
    // Waits without a limit, so only the late dispatch can end it, 12 ticks after the start.
    CHECK_EQ(dispatcher_consume_timed(dispatcher, portMAX_DELAY), ERROR_NONE);
    CHECK_TICKS(xTaskGetTickCount() - start, 12);
    CHECK_EQ(producer.result, ERROR_NONE);
    REQUIRE_EQ(journal.runs.size(), 1u);
    // The item ran in the consuming task, not in the producer's.
    CHECK_EQ(journal.runs[0].task, xTaskGetCurrentTaskHandle());
}

TEST_CASE_FIXTURE(DispatcherFixture, "dispatcher: a producer times out while another task holds the lock") {
    Item item {&journal, 1};
    // Held for 200 ticks, far longer than the refused attempts take together (0 and 5), so both of
    // them surely meet a busy lock.
    DispatcherLockHolder holder {dispatcher, 200};
    const TickType_t held_at = xTaskGetTickCount();
    REQUIRE(holder.start());

    TickType_t start = xTaskGetTickCount();
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &item, record, 0), ERROR_TIMEOUT);
    CHECK_TICKS(xTaskGetTickCount() - start, 0);
    start = xTaskGetTickCount();
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &item, record, 5), ERROR_TIMEOUT);
    CHECK_TICKS(xTaskGetTickCount() - start, 5);
    // Nothing was queued by the refused attempts.
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_TIMEOUT);

    // A patient producer gets the lock once the holder lets go.
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &item, record, 1000), ERROR_NONE);
    // Counted from before the holder started, so the expected time is the whole hold and not just
    // the part that this last dispatch waited for.
    CHECK_TICKS(xTaskGetTickCount() - held_at, 200);
    // The holder has to be finished before it goes out of scope.
    REQUIRE(holder.wait_done());
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_NONE);
    CHECK_EQ(ids(journal), std::string("1"));
}

TEST_CASE_FIXTURE(DispatcherFixture, "dispatcher: the consumer waits out a short hold of the lock") {
    Item first {&journal, 1};
    Item second {&journal, 2};
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &first, record, 0), ERROR_NONE);
    CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &second, record, 0), ERROR_NONE);
    // Held for longer than one 10-tick attempt of the consumer.
    DispatcherLockHolder holder {dispatcher, 25};
    const TickType_t start = xTaskGetTickCount();
    REQUIRE(holder.start());
    // The zero timeout limits the wait for work, not the wait for the lock. Work is already
    // signalled, so the consume keeps trying for the lock through the 25 ticks, past two full
    // attempts and into a third, and then runs both items.
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_NONE);
    CHECK_TICKS(xTaskGetTickCount() - start, 25);
    CHECK_EQ(ids(journal), std::string("1 2"));
    REQUIRE(holder.wait_done());
}

TEST_CASE("dispatcher: once shut down, work is refused") {
    Journal journal;
    journal.dispatcher = dispatcher_alloc();
    REQUIRE_NE(journal.dispatcher, nullptr);
    Item item {&journal, 1};
    // The shutdown flag is set by dispatcher_free before anything is released.
    journal.dispatcher->shutdown.store(true, std::memory_order_release);
    CHECK_EQ(dispatcher_dispatch_timed(journal.dispatcher, &item, record, 0), ERROR_INVALID_STATE);
    // The refused dispatch signalled nothing, so this consume finds no flag and times out before
    // the shutdown matters.
    CHECK_EQ(dispatcher_consume_timed(journal.dispatcher, 0), ERROR_TIMEOUT);
    // Woken by work signalled before the shutdown, a consume refuses to run it.
    event_group_set(journal.dispatcher->eventGroup, 1);
    // Put into the queue directly, because dispatcher_dispatch_timed refuses by now. No other task
    // uses this dispatcher, so the push goes without the lock.
    journal.dispatcher->queue.push(QueuedItem {record, &item});
    CHECK_EQ(dispatcher_consume_timed(journal.dispatcher, 0), ERROR_INVALID_STATE);
    CHECK(journal.runs.empty());
    dispatcher_free(journal.dispatcher);
}

namespace {

// Sets the shutdown flag from inside an item, as dispatcher_free does first.
struct ShutdownItem {
    DispatcherData* dispatcher;
    // Points to one counter shared by all the items, so it tells how many of them ran.
    int* runs;
    static void run(void* context) {
        auto* self = static_cast<ShutdownItem*>(context);
        ++*self->runs;
        self->dispatcher->shutdown.store(true, std::memory_order_release);
    }
};

} // namespace

TEST_CASE("dispatcher: a consume loop stops after the item running at shutdown") {
    DispatcherData* dispatcher = dispatcher_alloc();
    REQUIRE_NE(dispatcher, nullptr);
    int runs = 0;
    ShutdownItem items[3] = {{dispatcher, &runs}, {dispatcher, &runs}, {dispatcher, &runs}};
    for (ShutdownItem& item : items) {
        CHECK_EQ(dispatcher_dispatch_timed(dispatcher, &item, ShutdownItem::run, 0), ERROR_NONE);
    }
    // The first item sets the flag while it runs. The consume still reports success, because the
    // shutdown came after it had begun running items, but it leaves the second and third alone.
    CHECK_EQ(dispatcher_consume_timed(dispatcher, 0), ERROR_NONE);
    CHECK_EQ(runs, 1);
    // The two items left are dropped by the free (a sanitizer build sees a leak otherwise).
    dispatcher_free(dispatcher);
}

TEST_CASE("dispatcher: a long queue is neither refused nor dropped") {
    Journal journal;
    journal.dispatcher = dispatcher_alloc();
    REQUIRE_NE(journal.dispatcher, nullptr);
    std::vector<Item> items;
    // Filled completely before the first dispatch: a growing vector moves its elements, which
    // would leave the queued pointers dangling.
    for (int i = 0; i < 250; i++) items.push_back({&journal, i});
    // Runs in a child process so that its output can be searched for the warning. Exit code 2
    // marks a refused dispatch. The child's queue is not the parent's, which is why the parent
    // queues all 250 items again below.
    const auto child = nimbra::test::run_in_child([&] {
        for (Item& item : items) {
            if (dispatcher_dispatch_timed(journal.dispatcher, &item, record, 0) != ERROR_NONE) _exit(2);
        }
    });
    CHECK(child.exited);
    CHECK_EQ(child.exit_code, 0);
    // One warning, when the length reaches the backpressure count.
    size_t warnings = 0;
    // The first search wants the exact count of 100, the later ones any further backpressure text,
    // so a repeated warning with another number would also be counted.
    for (size_t at = child.out.find("Backpressure: 100 items queued"); at != std::string::npos;
         at = child.out.find("Backpressure", at + 1)) {
        warnings++;
    }
    CHECK_EQ(warnings, 1u);
    CHECK_NE(child.out.find(" W "), std::string::npos);

    for (Item& item : items) CHECK_EQ(dispatcher_dispatch_timed(journal.dispatcher, &item, record, 0), ERROR_NONE);
    CHECK_EQ(dispatcher_consume_timed(journal.dispatcher, 0), ERROR_NONE);
    REQUIRE_EQ(journal.runs.size(), items.size());
    // The ids were given out as 0 to 249, so each has to equal its place in the run order.
    for (size_t i = 0; i < items.size(); i++) CHECK_EQ(journal.runs[i].id, static_cast<int>(i));
    dispatcher_free(journal.dispatcher);
}

TEST_CASE("dispatcher: free waits for a task that holds the lock") {
    DispatcherData* dispatcher = dispatcher_alloc();
    REQUIRE_NE(dispatcher, nullptr);
    DispatcherLockHolder holder {dispatcher, 10};
    const TickType_t start = xTaskGetTickCount();
    REQUIRE(holder.start());
    // Called while the other task has the lock; returning only after the 10 ticks shows that the
    // free did not release the dispatcher under the holder.
    dispatcher_free(dispatcher);
    CHECK_TICKS(xTaskGetTickCount() - start, 10);
    REQUIRE(holder.wait_done());
}
