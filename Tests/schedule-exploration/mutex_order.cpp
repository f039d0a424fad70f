// Planted fault: two mutexes taken in opposite orders. "slow" (priority 2)
// takes `bus` then `display`; "fast" (priority 3) wakes at every tick and
// takes `display` then `bus`. When fast's tick lands while slow holds `bus`
// and asks for `display`, each holds what the other waits for: the deadlock
// report names both and the mutex each waits on.
#include "planted_program.h"

#include <semphr.h>

namespace {

SemaphoreHandle_t bus = nullptr;
SemaphoreHandle_t display = nullptr;

void slow(void*) {
    for (int i = 0; i < 50; i++) {
        xSemaphoreTake(bus, portMAX_DELAY);
        xSemaphoreTake(display, portMAX_DELAY);
        xSemaphoreGive(display);
        xSemaphoreGive(bus);
    }
    planted::worker_done();
}

void fast(void*) {
    for (int i = 0; i < 5; i++) {
        vTaskDelay(1);
        xSemaphoreTake(display, portMAX_DELAY);
        xSemaphoreTake(bus, portMAX_DELAY);
        xSemaphoreGive(bus);
        xSemaphoreGive(display);
    }
    planted::worker_done();
}

void create_tasks() {
    bus = xSemaphoreCreateMutex();
    display = xSemaphoreCreateMutex();
    vQueueAddToRegistry(bus, "bus");
    vQueueAddToRegistry(display, "display");
    xTaskCreate(slow, "slow", 4096, nullptr, 2, nullptr);
    xTaskCreate(fast, "fast", 4096, nullptr, 3, nullptr);
}

bool verdict() { return true; }

} // namespace

int main() { return planted::run(create_tasks, 2, verdict); }
