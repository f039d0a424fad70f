/*
 * Runs five producer tasks against one consumer task on a single dispatcher and checks that each
 * of the 2000 items ran once, in the consumer, with every producer's own order kept. Work travels
 * by pointer from a producer's vector through the queue to run_work, which copies it into the
 * shared Ledger. The test reads the ledger without a lock, after each task has given the counting
 * semaphore. That wait also protects the objects on the test's stack, which the tasks use until
 * they give it.
 */
#include "nimbra/concurrent/dispatcher.h"

#include <doctest/doctest.h>

#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include <vector>

namespace {

constexpr int PRODUCER_COUNT = 5;
constexpr int ITEMS_PER_PRODUCER = 400;

// Declared ahead because Work points to the ledger, while the ledger holds Work by value.
struct Ledger;

struct Work {
    Ledger* ledger;
    int producer;
    int sequence;
};

// Written only by the consumer task, which runs every item.
struct Ledger {
    std::vector<Work> ran;
    TaskHandle_t consumer = nullptr;
    int foreign_task_runs = 0;
};

void run_work(void* context) {
    auto* work = static_cast<Work*>(context);
    if (xTaskGetCurrentTaskHandle() != work->ledger->consumer) work->ledger->foreign_task_runs++;
    work->ledger->ran.push_back(*work);
}

struct Producer {
    DispatcherData* dispatcher;
    std::vector<Work> work;
    int failures = 0;
    SemaphoreHandle_t done;
};

void producer_task(void* parameter) {
    auto* producer = static_cast<Producer*>(parameter);
    for (size_t i = 0; i < producer->work.size(); i++) {
        if (dispatcher_dispatch_timed(producer->dispatcher, &producer->work[i], run_work, portMAX_DELAY) !=
            ERROR_NONE) {
            producer->failures++;
        }
        // Uneven pauses interleave the producers with each other and the consumer.
        const int producer_id = producer->work[i].producer;
        // Producer 1 pauses at every fourth item: item 4 for 1 tick, item 8 for 2, and item 12 for
        // 0, which only yields.
        if (i % static_cast<size_t>(3 + producer_id) == 0) vTaskDelay(static_cast<TickType_t>(i % 3));
    }
    // The last use of the producer object, since the test may go on to destroy it afterwards. A
    // FreeRTOS task must not return, so it deletes itself.
    xSemaphoreGive(producer->done);
    vTaskDelete(nullptr);
}

struct Consumer {
    DispatcherData* dispatcher;
    Ledger* ledger;
    size_t expected;
    int unexpected_results = 0;
    SemaphoreHandle_t done;
};

void consumer_task(void* parameter) {
    auto* consumer = static_cast<Consumer*>(parameter);
    consumer->ledger->consumer = xTaskGetCurrentTaskHandle();
    int idle_rounds = 0;
    // Idle rounds add up over the whole run. After ten of 50 ticks each the loop gives up, so a
    // lost item fails the size check instead of hanging the test.
    while (consumer->ledger->ran.size() < consumer->expected && idle_rounds < 10) {
        const error_t result = dispatcher_consume_timed(consumer->dispatcher, 50);
        if (result == ERROR_TIMEOUT) {
            idle_rounds++;
        } else if (result != ERROR_NONE) {
            consumer->unexpected_results++;
        }
    }
    xSemaphoreGive(consumer->done);
    vTaskDelete(nullptr);
}

} // namespace

TEST_CASE("dispatcher: several producers and one consumer run every item once, in producer order") {
    DispatcherData* dispatcher = dispatcher_alloc();
    REQUIRE_NE(dispatcher, nullptr);
    // Room for all six tasks to give before the test takes even once.
    SemaphoreHandle_t done = xSemaphoreCreateCounting(PRODUCER_COUNT + 1, 0);
    REQUIRE_NE(done, nullptr);

    Ledger ledger;
    Consumer consumer {dispatcher, &ledger, PRODUCER_COUNT * ITEMS_PER_PRODUCER, 0, done};
    std::vector<Producer> producers(PRODUCER_COUNT);
    for (int p = 0; p < PRODUCER_COUNT; p++) {
        producers[p].dispatcher = dispatcher;
        producers[p].done = done;
        for (int i = 0; i < ITEMS_PER_PRODUCER; i++) producers[p].work.push_back({&ledger, p, i});
    }

    // Producers above, below and level with the consumer (priority 3), so that
    // work arrives both while the consumer runs items and while it waits.
    const UBaseType_t producer_priorities[PRODUCER_COUNT] = {2, 3, 4, 2, 5};
    REQUIRE_EQ(xTaskCreate(consumer_task, "consumer", 4096, &consumer, 3, nullptr), pdPASS);
    for (int p = 0; p < PRODUCER_COUNT; p++) {
        REQUIRE_EQ(xTaskCreate(producer_task, "producer", 4096, &producers[p], producer_priorities[p], nullptr),
                   pdPASS);
    }
    for (int i = 0; i < PRODUCER_COUNT + 1; i++) REQUIRE_EQ(xSemaphoreTake(done, portMAX_DELAY), pdTRUE);

    for (const Producer& producer : producers) CHECK_EQ(producer.failures, 0);
    CHECK_EQ(consumer.unexpected_results, 0);
    CHECK_EQ(ledger.foreign_task_runs, 0);
    REQUIRE_EQ(ledger.ran.size(), static_cast<size_t>(PRODUCER_COUNT * ITEMS_PER_PRODUCER));
    std::vector<int> next_sequence(PRODUCER_COUNT, 0);
    bool interleaved = false;
    for (size_t i = 0; i < ledger.ran.size(); i++) {
        const Work& work = ledger.ran[i];
        // Each producer has its own counter, so a run of 0, 1, 2 may be mixed with other
        // producers' items, but 0, 2 or 0, 0 fails here.
        REQUIRE_EQ(work.sequence, next_sequence[work.producer]);
        next_sequence[work.producer]++;
        if (i > 0 && ledger.ran[i - 1].producer != work.producer) interleaved = true;
    }
    for (int p = 0; p < PRODUCER_COUNT; p++) CHECK_EQ(next_sequence[p], ITEMS_PER_PRODUCER);
    // The run order mixes producers: the test did exercise concurrent producers.
    CHECK(interleaved);

    // Deleted only now that all six gives have been taken.
    vSemaphoreDelete(done);
    dispatcher_free(dispatcher);
}
