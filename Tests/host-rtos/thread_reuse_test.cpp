// The threads of deleted tasks run the next tasks created: a reused thread
// starts each task afresh, whichever way its last task ended, and the number
// of threads stays bounded.
#include "scenario.h"
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <host_rtos.h>
#include <semphr.h>

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace host_rtos_test;

namespace {

// The most threads the RTOS keeps for reuse (its contract says 16).
constexpr int POOLED_THREADS = 16;
constexpr configSTACK_DEPTH_TYPE DEPTH = 4096;

int thread_count() {
    int count = 0;
    DIR* directory = opendir("/proc/self/task");
    if (directory == nullptr) return -1;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.') count++;
    }
    closedir(directory);
    return count;
}

// Threads that end do so on their own, after the call that ended their task;
// waits (in real time, outside the RTOS) until at most `limit` are left, and
// returns the count.
int thread_count_settled_at(int limit) {
    int count = thread_count();
    for (int i = 0; i < 5000 && count > limit; i++) {
        usleep(1000);
        count = thread_count();
    }
    return count;
}

// Uses about `bytes` of stack, then makes an RTOS call, which samples it.
__attribute__((noinline)) void use_stack(size_t bytes) {
    char block[1024];
    memset(block, 1, sizeof(block));
    if (bytes > sizeof(block)) {
        use_stack(bytes - sizeof(block));
    } else {
        xTaskGetTickCount();
    }
    // The block escapes after the call, which keeps all of it on the stack.
    asm volatile("" : : "r"(block) : "memory");
}

struct Start {
    pthread_t thread;
    TaskHandle_t handle;
    std::string name;
    int error_number;
    void* storage;
    UBaseType_t free_words;
};

// What a task sees of itself when it starts.
Start look_at_start() {
    return Start {pthread_self(), xTaskGetCurrentTaskHandle(), pcTaskGetName(nullptr), errno,
                  pvTaskGetThreadLocalStoragePointer(nullptr, 0), uxTaskGetStackHighWaterMark(nullptr)};
}

// A task leaves its thread in a state its successor must not see.
void spoil_thread_state() {
    errno = ENOSPC;
    vTaskSetThreadLocalStoragePointer(nullptr, 0, &errno);
    use_stack(16 * 1024);
}

} // namespace

TEST_CASE("a reused thread starts the next task afresh, however the last one ended") {
    SemaphoreHandle_t never = xSemaphoreCreateBinary();
    SemaphoreHandle_t started = xSemaphoreCreateBinary();
    enum class End { Returned, DeletedWhileBlocked, DeletedWhileReady, DeletedBeforeRunning };
    for (End end : {End::Returned, End::DeletedWhileBlocked, End::DeletedWhileReady, End::DeletedBeforeRunning}) {
        CAPTURE(static_cast<int>(end));
        TaskSet tasks;
        Start first {};
        const UBaseType_t priority = end == End::Returned || end == End::DeletedWhileBlocked ? RUNNER_PRIORITY + 2 : 1;
        TaskHandle_t last = tasks.spawn("first", priority, [&] {
            first = look_at_start();
            spoil_thread_state();
            if (end == End::DeletedWhileBlocked) xSemaphoreTake(never, portMAX_DELAY);
            // The give readies the runner, which preempts this task: it is left ready.
            if (end == End::DeletedWhileReady) xSemaphoreGive(started);
            while (end == End::DeletedWhileReady) taskYIELD();
        });
        if (end == End::DeletedWhileReady) xSemaphoreTake(started, portMAX_DELAY);
        if (end != End::Returned) tasks.kill(last);

        Start second {};
        TaskHandle_t next = tasks.spawn("second", RUNNER_PRIORITY + 2, [&] {
            second = look_at_start();
            // A wait of its own ends as it should, whatever the thread waited in before.
            CHECK_EQ(xSemaphoreTake(never, 5), pdFAIL);
        });
        vTaskDelay(10);
        REQUIRE(tasks.finished(next));
        // Nobody comes back for the deleted task's old wait.
        xSemaphoreGive(never);
        let_lower_tasks_run();
        CHECK_EQ(uxSemaphoreGetCount(never), 1);
        xSemaphoreTake(never, 0);
        if (end != End::DeletedBeforeRunning) {
            CHECK_EQ(first.handle, last);
            CHECK(pthread_equal(first.thread, second.thread));
        }
        CHECK_EQ(second.handle, next);
        CHECK_EQ(second.name, "second");
        CHECK_EQ(second.error_number, 0);
        CHECK_EQ(second.storage, nullptr);
        // The whole depth but what starting the task took: nothing of the 16 KiB before.
        CHECK_GT(second.free_words, DEPTH - 512);
    }
    vSemaphoreDelete(never);
    vSemaphoreDelete(started);
}

TEST_CASE("a task's high-water mark counts its own use on a reused thread") {
    TaskSet tasks;
    UBaseType_t after_use = 0;
    tasks.spawn("user", RUNNER_PRIORITY + 2, [&] {
        spoil_thread_state();
        after_use = uxTaskGetStackHighWaterMark(nullptr);
    });
    CHECK_LT(after_use, DEPTH - 1536);
    UBaseType_t light = 0;
    tasks.spawn("light", RUNNER_PRIORITY + 2, [&] { light = uxTaskGetStackHighWaterMark(nullptr); });
    CHECK_GT(light, DEPTH - 512);
}

TEST_CASE("creating and deleting many tasks leaves no threads behind") {
    let_idle_run();
    const UBaseType_t tasks_before = uxTaskGetNumberOfTasks();
    const int threads_before = thread_count();
    for (int round = 0; round < 500; round++) {
        TaskSet tasks;
        int ran = 0;
        tasks.spawn("short", RUNNER_PRIORITY + 2, [&] { ran++; });
        if (round % 2 == 1) {
            // Deleted by the runner before it could run.
            tasks.spawn("never", 1, [&] { ran++; });
        }
        REQUIRE_EQ(ran, 1);
    }
    let_idle_run();
    CHECK_EQ(uxTaskGetNumberOfTasks(), tasks_before);
    CHECK_LE(thread_count_settled_at(threads_before + 1), threads_before + 1);
}

TEST_CASE("beyond the pool, the threads of deleted tasks end") {
    constexpr int MANY = POOLED_THREADS + 24;
    SemaphoreHandle_t never = xSemaphoreCreateBinary();
    let_idle_run();
    const int threads_before = thread_count();
    for (int round = 0; round < 2; round++) {
        CAPTURE(round);
        TaskSet tasks;
        TaskHandle_t waiting[MANY];
        for (TaskHandle_t& task : waiting) {
            task = tasks.spawn("waiter", RUNNER_PRIORITY + 2, [&] { xSemaphoreTake(never, portMAX_DELAY); }, 512);
            REQUIRE(task != nullptr);
        }
        for (TaskHandle_t task : waiting) CHECK_EQ(eTaskGetState(task), eBlocked);
        CHECK_GE(thread_count(), MANY);
        for (TaskHandle_t task : waiting) tasks.kill(task);
        CHECK_LE(thread_count_settled_at(threads_before + POOLED_THREADS), threads_before + POOLED_THREADS);
    }
    vSemaphoreDelete(never);
}

namespace {

// Threads in the pool, some parked in the waits of deleted tasks, when the
// scheduler ends and the process exits.
HOST_RTOS_SCENARIO("end_with_pooled_threads") {
    vHostRtosUseVirtualClock();
    xTaskCreate(
        [](void*) {
            SemaphoreHandle_t never = xSemaphoreCreateBinary();
            TaskHandle_t waiters[POOLED_THREADS + 4];
            for (TaskHandle_t& waiter : waiters) {
                xTaskCreate([](void* semaphore) { xSemaphoreTake(static_cast<SemaphoreHandle_t>(semaphore), portMAX_DELAY); },
                            "waiter", 1024, never, 3, &waiter);
            }
            for (TaskHandle_t waiter : waiters) vTaskDelete(waiter);
            for (int i = 0; i < 4; i++) xTaskCreate([](void*) {}, "short", 1024, nullptr, 3, nullptr);
            printf("ending with %lu tasks\n", static_cast<unsigned long>(uxTaskGetNumberOfTasks()));
            vTaskEndScheduler();
        },
        "ender", 4096, nullptr, 2, nullptr);
    vTaskStartScheduler();
    printf("returned\n");
    return 0;
}

} // namespace

TEST_CASE("the scheduler ends and the process exits with pooled threads") {
    const auto result = spawn_scenario("end_with_pooled_threads");
    CAPTURE(result.out);
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    CHECK_NE(result.out.find("returned\n"), std::string::npos);
}
