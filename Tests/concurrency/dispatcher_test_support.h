// A helper task that holds a dispatcher's lock for a while.
#pragma once

#include "concurrent/dispatcher_data.h"

#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

namespace concurrency_test {

// Started at a priority above the test runner, the holder takes the lock at
// once, keeps it for `hold_ticks`, then gives it back and ends.
struct DispatcherLockHolder {
    DispatcherData* dispatcher;
    TickType_t hold_ticks;
    SemaphoreHandle_t done = xSemaphoreCreateBinary();

    ~DispatcherLockHolder() { vSemaphoreDelete(done); }

    static void task(void* parameter) {
        auto* holder = static_cast<DispatcherLockHolder*>(parameter);
        mutex_lock(&holder->dispatcher->mutex);
        vTaskDelay(holder->hold_ticks);
        mutex_unlock(&holder->dispatcher->mutex);
        xSemaphoreGive(holder->done);
        vTaskDelete(nullptr);
    }

    bool start() { return xTaskCreate(task, "lock_holder", 2048, this, 3, nullptr) == pdPASS; }
    bool wait_done() { return xSemaphoreTake(done, portMAX_DELAY) == pdTRUE; }
};

} // namespace concurrency_test
