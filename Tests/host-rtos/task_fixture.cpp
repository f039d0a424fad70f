/*
 * Runs lambdas as RTOS tasks for a test and hands the processor to lower tasks on request. A
 * spawned task enters through run with a pointer to its Entry, which holds the body, the handle
 * and the finished flag. That flag decides whether the set may still delete the task. The
 * destructor ends with a turn for the idle task, which frees tasks that deleted themselves.
 */
#include "task_fixture.h"

#include <thread>

#if NIMBRA_TEST_ON_HOST_RTOS
#include <host_rtos.h>
#endif

namespace host_rtos_test {

bool schedule_seed_in_use() {
#if NIMBRA_TEST_ON_HOST_RTOS
    uint64_t seed = 0;
    return xHostRtosGetScheduleSeed(&seed) == pdTRUE;
#else
    return false;
#endif
}

TaskSet::~TaskSet() {
    for (auto& entry : entries_) {
        if (!entry->is_finished) vTaskDelete(entry->handle);
    }
    let_idle_run();
}

TaskHandle_t TaskSet::spawn(const char* name, UBaseType_t priority, std::function<void()> body,
                            configSTACK_DEPTH_TYPE depth) {
    auto entry = std::make_unique<Entry>();
    entry->body = std::move(body);
    Entry* raw = entry.get();
    // Stored before the task is created, since a task above the caller can run its whole body
    // inside xTaskCreate. The Entry is on the heap, so raw stays valid when the vector grows.
    entries_.push_back(std::move(entry));
    if (xTaskCreate(run, name, depth, raw, priority, &raw->handle) != pdPASS) {
        // Keeps the destructor away from this entry: its handle is null, and vTaskDelete(nullptr)
        // deletes the caller.
        raw->is_finished = true;
        return nullptr;
    }
    return raw->handle;
}

void TaskSet::kill(TaskHandle_t task) {
    for (auto& entry : entries_) {
        if (entry->handle == task && !entry->is_finished) {
            entry->is_finished = true;
            vTaskDelete(task);
        }
    }
}

bool TaskSet::finished(TaskHandle_t task) const {
    for (const auto& entry : entries_) {
        if (entry->handle == task) return entry->is_finished;
    }
    return false;
}

void TaskSet::run(void* parameter) {
    auto* entry = static_cast<Entry*>(parameter);
    entry->body();
    entry->is_finished = true;
    vTaskDelete(nullptr);
}

std::string EventLog::joined() const {
    std::string result;
    for (const std::string& event : events) {
        if (!result.empty()) result += ' ';
        result += event;
    }
    return result;
}

void run_in_foreign_thread(const std::function<void()>& body) {
    // Joining is no RTOS call: no other task runs and the clock does not jump.
    std::thread thread(body);
    thread.join();
}

void let_lower_tasks_run() {
    // At priority 0 the runner is behind every other ready task.
    const UBaseType_t priority = uxTaskPriorityGet(nullptr);
    vTaskPrioritySet(nullptr, tskIDLE_PRIORITY);
    taskYIELD();
    vTaskPrioritySet(nullptr, priority);
}

void let_idle_run() {
    let_lower_tasks_run();
    // Nothing else is ready now: the idle task runs first.
    vTaskDelay(1);
}

} // namespace host_rtos_test
