// Planted fault: a missed notification. "consumer" (priority 2) checks the
// flag `data_ready` and, finding it clear, drops any stale notification and
// waits for the next one. "producer" (priority 3) sets the flag at every tick
// and notifies. When the producer's tick lands between the consumer's check
// and its clearing, the clearing throws the notification away: a round is
// lost, and the consumer waits for good once the producer is done.
#include "planted_program.h"

#include <cstdio>

namespace {

constexpr int ROUNDS = 30;

TaskHandle_t consumer_task = nullptr;
bool data_ready = false;
int consumed = 0;

void consumer(void*) {
    while (consumed < ROUNDS) {
        while (!data_ready) {
            xTaskNotifyStateClear(nullptr);
            ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
        }
        data_ready = false;
        consumed++;
    }
    planted::worker_done();
}

void producer(void*) {
    for (int i = 0; i < ROUNDS; i++) {
        vTaskDelay(1);
        data_ready = true;
        xTaskNotifyGive(consumer_task);
    }
    planted::worker_done();
}

void create_tasks() {
    xTaskCreate(consumer, "consumer", 4096, nullptr, 2, &consumer_task);
    xTaskCreate(producer, "producer", 4096, nullptr, 3, nullptr);
}

bool verdict() {
    if (consumed == ROUNDS) return true;
    printf("missed notification: %d of %d rounds consumed\n", consumed, ROUNDS);
    return false;
}

} // namespace

int main() { return planted::run(create_tasks, 2, verdict); }
