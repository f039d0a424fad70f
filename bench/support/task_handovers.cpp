/*
 * Each measurement builds a Partner on its own stack, starts one task on it and runs the same
 * number of rounds against that task. The partner blocks on a semaphore, event group or queue in
 * each round and ends through finish, which gives `done`. The caller takes `done` before it
 * deletes the kernel objects and returns, because the partner uses them until then. `done` must be
 * empty on entry, and that take leaves it empty for the next measurement.
 */
#include "task_handovers.h"

#include "bench_clock.h"

#include <event_groups.h>
#include <queue.h>
#include <task.h>

#include <cstdint>

namespace bench {
namespace {

// What the partner task of one measurement needs; lives on the caller's stack
// until the partner has given `done`.
struct Partner {
    int rounds;
    SemaphoreHandle_t done;
    SemaphoreHandle_t first;   // ping, or the go signal
    SemaphoreHandle_t second;  // pong, or the contended mutex
    EventGroupHandle_t events;
    QueueHandle_t items;
};

// The give is the last use of `partner`: once the caller has taken `done`, its stack frame may be
// gone. Deleting the calling task keeps the task function from returning.
void finish(Partner* partner) {
    xSemaphoreGive(partner->done);
    vTaskDelete(nullptr);
}

void ponger(void* argument) {
    auto* partner = static_cast<Partner*>(argument);
    for (int i = 0; i < partner->rounds; i++) {
        xSemaphoreTake(partner->first, portMAX_DELAY);
        xSemaphoreGive(partner->second);
    }
    finish(partner);
}

void mutex_waiter(void* argument) {
    auto* partner = static_cast<Partner*>(argument);
    for (int i = 0; i < partner->rounds; i++) {
        xSemaphoreTake(partner->first, portMAX_DELAY);
        // Held by the caller: the take blocks (the holder inherits) until the give.
        xSemaphoreTake(partner->second, portMAX_DELAY);
        xSemaphoreGive(partner->second);
    }
    finish(partner);
}

void event_waiter(void* argument) {
    auto* partner = static_cast<Partner*>(argument);
    // pdTRUE clears the bit as the wait ends, so the next round blocks until it is set again.
    for (int i = 0; i < partner->rounds; i++) xEventGroupWaitBits(partner->events, 0x1, pdTRUE, pdFALSE, portMAX_DELAY);
    finish(partner);
}

void consumer(void* argument) {
    auto* partner = static_cast<Partner*>(argument);
    uint64_t item = 0;
    for (int i = 0; i < partner->rounds; i++) xQueueReceive(partner->items, &item, portMAX_DELAY);
    finish(partner);
}

} // namespace

double pingpong_rtt_us(int rounds, UBaseType_t priority, SemaphoreHandle_t done) {
    Partner partner {rounds, done, xSemaphoreCreateBinary(), xSemaphoreCreateBinary(), nullptr, nullptr};
    // Same priority: each give readies the other, each take hands over.
    xTaskCreate(ponger, "ponger", 1024, &partner, priority, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        xSemaphoreGive(partner.first);
        xSemaphoreTake(partner.second, portMAX_DELAY);
    }
    // Read before `done` is taken, so the partner's ending is not counted.
    const double elapsed = micros_since(start);
    xSemaphoreTake(done, portMAX_DELAY);
    vSemaphoreDelete(partner.first);
    vSemaphoreDelete(partner.second);
    return elapsed / rounds;
}

double mutex_handoff_round_us(int rounds, UBaseType_t priority, SemaphoreHandle_t done) {
    Partner partner {rounds, done, xSemaphoreCreateBinary(), xSemaphoreCreateMutex(), nullptr, nullptr};
    SemaphoreHandle_t contended = partner.second;
    // The higher priority lets the waiter run first and block on `first` before round one.
    xTaskCreate(mutex_waiter, "waiter", 1024, &partner, priority + 2, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        xSemaphoreTake(contended, portMAX_DELAY);
        xSemaphoreGive(partner.first);
        // The waiter is blocked on the mutex by now; it takes it, gives it back and waits on
        // `first` again before the caller's next take.
        xSemaphoreGive(contended);
    }
    const double elapsed = micros_since(start);
    xSemaphoreTake(done, portMAX_DELAY);
    vSemaphoreDelete(contended);
    vSemaphoreDelete(partner.first);
    return elapsed / rounds;
}

double event_group_wake_us(int rounds, UBaseType_t priority, SemaphoreHandle_t done) {
    Partner partner {rounds, done, nullptr, nullptr, xEventGroupCreate(), nullptr};
    xTaskCreate(event_waiter, "waiter", 1024, &partner, priority + 2, nullptr);
    const auto start = Clock::now();
    // Each set must find the waiter blocked: two sets before one wait count as one, and the waiter
    // would never finish its rounds. Its higher priority ensures this.
    for (int i = 0; i < rounds; i++) xEventGroupSetBits(partner.events, 0x1);
    const double elapsed = micros_since(start);
    xSemaphoreTake(done, portMAX_DELAY);
    vEventGroupDelete(partner.events);
    return elapsed / rounds;
}

double queue_items_per_s(int items, UBaseType_t length, UBaseType_t priority, SemaphoreHandle_t done) {
    Partner partner {items, done, nullptr, nullptr, nullptr, xQueueCreate(length, sizeof(uint64_t))};
    xTaskCreate(consumer, "consumer", 1024, &partner, priority, nullptr);
    const auto start = Clock::now();
    for (uint64_t i = 0; i < static_cast<uint64_t>(items); i++) xQueueSend(partner.items, &i, portMAX_DELAY);
    // Taken before the clock is read, so the time includes draining what is still queued.
    xSemaphoreTake(done, portMAX_DELAY);
    const double elapsed = micros_since(start);
    vQueueDelete(partner.items);
    // 200000 items in 500000 us give 200000 / 0.5 = 400000 items per second.
    return items / (elapsed / 1e6);
}

} // namespace bench
