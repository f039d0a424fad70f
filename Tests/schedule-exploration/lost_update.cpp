// Planted fault: a lost update between two tasks of different priorities
// around a queue call. "logger" (priority 2) counts events and reports each
// count on a queue: it reads the count, sends it, and only then stores the
// count plus one. "ticker" (priority 3) wakes at every tick and counts too.
// Logger's loop is short (a small part of a tick): only when a tick lands at
// logger's send does ticker preempt there, and its increment is overwritten.
#include "planted_program.h"

#include <queue.h>

#include <cstdio>

namespace {

constexpr int LOGGER_EVENTS = 50;
constexpr int TICKER_EVENTS = 10;

QueueHandle_t reports = nullptr;
int count = 0;

void logger(void*) {
    for (int i = 0; i < LOGGER_EVENTS; i++) {
        const int seen = count;
        xQueueSend(reports, &seen, 0);  // a full queue drops the report
        count = seen + 1;
    }
    planted::worker_done();
}

void ticker(void*) {
    for (int i = 0; i < TICKER_EVENTS; i++) {
        vTaskDelay(1);
        count++;
    }
    planted::worker_done();
}

void create_tasks() {
    reports = xQueueCreate(16, sizeof(int));
    xTaskCreate(logger, "logger", 4096, nullptr, 2, nullptr);
    xTaskCreate(ticker, "ticker", 4096, nullptr, 3, nullptr);
}

bool verdict() {
    const int expected = LOGGER_EVENTS + TICKER_EVENTS;
    if (count == expected) return true;
    printf("lost update: count is %d, %d events were counted\n", count, expected);
    return false;
}

} // namespace

int main() { return planted::run(create_tasks, 2, verdict); }
