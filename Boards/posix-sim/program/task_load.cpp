/*
 * Estimates how busy each task is by looking at the scheduler from outside it. A plain thread
 * wakes on a fixed time grid, notes the running task in tallies of its own, and once a second
 * replaces the published shares with them. Readers share only that map with the thread, under one
 * mutex.
 */
#include "task_load.h"

#include "plain_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace board {

namespace {

// Must divide 1000 evenly to keep the grid exact: 1000 / 100 gives 10 ms.
constexpr int SAMPLES_PER_SECOND = 100;

struct TaskLoad {
    std::mutex mutex;
    std::condition_variable wake;
    bool is_stopping = false;
    pthread_t thread {};
    bool is_running = false;
    // Permille per task for the last full second.
    std::map<TaskHandle_t, uint32_t> shares;
};

TaskLoad& load() {
    static TaskLoad instance;
    return instance;
}

TaskHandle_t running_task(std::vector<TaskStatus_t>& statuses) {
    // Four spare entries allow for tasks made between the two calls, since FreeRTOS fills in
    // nothing when the array is too small.
    const UBaseType_t wanted = uxTaskGetNumberOfTasks() + 4;
    if (statuses.size() < wanted) statuses.resize(wanted);
    const UBaseType_t count = uxTaskGetSystemState(statuses.data(), static_cast<UBaseType_t>(statuses.size()), nullptr);
    for (UBaseType_t index = 0; index < count; index++) {
        if (statuses[index].eCurrentState == eRunning) return statuses[index].xHandle;
    }
    return nullptr;
}

void sample_until_stopped(void*) {
    TaskLoad& state = load();
    std::vector<TaskStatus_t> statuses;
    std::map<TaskHandle_t, uint32_t> counts;
    int taken = 0;
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(state.mutex);
    while (!state.is_stopping) {
        next += std::chrono::milliseconds(1000 / SAMPLES_PER_SECOND);
        // Waiting releases the mutex. True means a stop was asked for, false that the next sample
        // is due.
        if (state.wake.wait_until(lock, next, [&] { return state.is_stopping; })) break;
        lock.unlock();
        // The RTOS call is made without the lock, which readers of the shares take.
        const TaskHandle_t running = running_task(statuses);
        lock.lock();
        if (running != nullptr) counts[running]++;
        if (++taken < SAMPLES_PER_SECOND) continue;
        state.shares.clear();
        // 37 hits of 100 give 370. Samples that found no running task still count in the divisor.
        for (const auto& [task, count] : counts) state.shares[task] = count * 1000 / SAMPLES_PER_SECOND;
        counts.clear();
        taken = 0;
        // A thread that fell behind (a stopped process) starts a new grid.
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;
    }
}

} // namespace

bool task_load_start() {
    TaskLoad& state = load();
    state.is_running = start_plain_thread(&state.thread, sample_until_stopped, nullptr);
    return state.is_running;
}

void task_load_stop() {
    TaskLoad& state = load();
    if (!state.is_running) return;
    {
        // Set under the mutex, so the sampler cannot miss it between its check and its sleep.
        std::lock_guard<std::mutex> guard(state.mutex);
        state.is_stopping = true;
    }
    state.wake.notify_all();
    pthread_join(state.thread, nullptr);
    state.is_running = false;
}

uint32_t task_load_permille(TaskHandle_t task) {
    TaskLoad& state = load();
    std::lock_guard<std::mutex> guard(state.mutex);
    const auto found = state.shares.find(task);
    return found != state.shares.end() ? found->second : 0;
}

} // namespace board
