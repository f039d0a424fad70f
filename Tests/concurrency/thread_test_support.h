// Pieces shared by the thread tests: main functions and a recorder of the
// state callback.
#pragma once

#include "nimbra/concurrent/thread.h"

#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include <vector>

namespace concurrency_test {

struct HeardState {
    ThreadState state;
    TaskHandle_t task; // the task the callback ran in
    ThreadState reported; // thread_get_state called from inside the callback
};

// Records every state the callback hears, and in which task.
struct StateRecorder {
    Thread* thread = nullptr;
    std::vector<HeardState> heard;

    static void callback(ThreadState state, void* context) {
        auto* recorder = static_cast<StateRecorder*>(context);
        recorder->heard.push_back({state, xTaskGetCurrentTaskHandle(), thread_get_state(recorder->thread)});
    }

    void attach(Thread* to) {
        thread = to;
        thread_set_state_callback(to, callback, this);
    }
};

// A main function that blocks until the test gives `release`.
struct Gate {
    SemaphoreHandle_t release = xSemaphoreCreateBinary();
    ~Gate() { vSemaphoreDelete(release); }
    void open() { xSemaphoreGive(release); }

    static int32_t wait_main(void* context) {
        auto* gate = static_cast<Gate*>(context);
        xSemaphoreTake(gate->release, portMAX_DELAY);
        return 7;
    }
};

inline int32_t return_42(void*) {
    return 42;
}

} // namespace concurrency_test
