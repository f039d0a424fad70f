/*
 * Follows threads through their life: configure, start, run, join, start again, free. Most cases
 * let the thread record what it sees, through a context struct or a state callback, and compare
 * that after the join, when the thread no longer writes. Many expectations rest on priorities: a
 * thread has priority 4 by default, above the test runner, so it runs inside thread_start until it
 * blocks or ends. The stack size and failed start cases work on the free RTOS heap, so they first
 * let the idle task reclaim what ended tasks held.
 */
#include "nimbra/concurrent/thread.h"

#include "thread_test_support.h"

#include "tick_checks.h"

#include <doctest/doctest.h>

#include <FreeRTOS.h>
#include <task.h>

#include <string>
#include <vector>

using concurrency_test::Gate;
using concurrency_test::StateRecorder;

namespace {

// What a main function saw of its own thread from inside.
struct Inside {
    // The defaults differ from what the tests expect, so a main function that never ran cannot
    // pass unnoticed.
    Thread* current = nullptr;
    uint64_t stack_space = 0;
    std::string task_name;
    UBaseType_t priority = 0;
    TaskHandle_t task = nullptr;
    TaskHandle_t reported_handle = nullptr;
    ThreadState state = THREAD_STATE_STOPPED;
};

// Reads the same facts from the thread API and from the RTOS, where a null task means the calling
// one. Stack space can be asked for only while the thread is RUNNING, so it has to be read in
// here.
int32_t look_inside(void* context) {
    auto* inside = static_cast<Inside*>(context);
    inside->current = thread_get_current();
    inside->stack_space = thread_get_stack_space(inside->current);
    inside->task_name = pcTaskGetName(nullptr);
    inside->priority = uxTaskPriorityGet(nullptr);
    inside->task = xTaskGetCurrentTaskHandle();
    inside->reported_handle = thread_get_task_handle(inside->current);
    inside->state = thread_get_state(inside->current);
    return 0;
}

// The return value differs from the initial code 0, so the join test can tell that the function
// came to its end.
int32_t run_for_100_ticks(void*) {
    delay_ticks(100);
    return 100;
}

// Frees the RTOS heap it took when it goes out of scope.
struct RtosHeapHog {
    std::vector<void*> blocks;
    // Takes blocks until less than `leave` bytes could still be allocated.
    explicit RtosHeapHog(size_t leave) {
        // The free size may be split over several regions, so a single block of that size can
        // fail. Each size is taken until it fails and then halved: with 10000 bytes free and
        // `leave` at 256 the sizes are 10000, 5000, 2500, 1250, 625 and 312.
        for (size_t size = xPortGetFreeHeapSize(); size >= leave; size /= 2) {
            while (void* block = pvPortMalloc(size)) blocks.push_back(block);
        }
    }
    ~RtosHeapHog() {
        for (void* block : blocks) vPortFree(block);
    }
};

// Lets the idle task reclaim the memory of tasks that ended.
void let_idle_reclaim() {
    // A task that deletes itself leaves its stack and control block to the idle task, which runs
    // only while the tasks above it are blocked.
    delay_ticks(2);
}

// One semaphore serves both ways: the creator's give lets the task go on, and the task's give
// tells the creator that it did.
void task_waiting_on(void* parameter) {
    xSemaphoreTake(static_cast<SemaphoreHandle_t>(parameter), portMAX_DELAY);
    xSemaphoreGive(static_cast<SemaphoreHandle_t>(parameter));
    vTaskDelete(nullptr);
}

// RTOS heap taken by a raw task of `depth` stack words while it lives.
size_t heap_charge_of_raw_task(configSTACK_DEPTH_TYPE depth) {
    SemaphoreHandle_t release = xSemaphoreCreateBinary();
    let_idle_reclaim();
    // Read after the semaphore was created and dead tasks were reclaimed, so the difference holds
    // the new task alone.
    const size_t before = xPortGetFreeHeapSize();
    REQUIRE_EQ(xTaskCreate(task_waiting_on, "raw", depth, release, 4, nullptr), pdPASS);
    const size_t charge = before - xPortGetFreeHeapSize();
    // At priority 4 the task is already blocked on the semaphore. Otherwise the take below could
    // get this very token back, and the semaphore would be deleted while the task still needs it.
    xSemaphoreGive(release);
    // The task took the semaphore and gave it back before it ended.
    xSemaphoreTake(release, portMAX_DELAY);
    // Gives the task's memory back before returning, so that the next measurement is not
    // distorted.
    let_idle_reclaim();
    vSemaphoreDelete(release);
    return charge;
}

// RTOS heap taken by a started Thread of `stack_size` bytes while it runs.
size_t heap_charge_of_thread(uint16_t stack_size) {
    Gate gate;
    Thread* thread = thread_alloc_full("charged", stack_size, Gate::wait_main, &gate, -1);
    REQUIRE_NE(thread, nullptr);
    // The gate and the thread object exist before the first reading, so only what thread_start
    // allocates is counted.
    let_idle_reclaim();
    const size_t before = xPortGetFreeHeapSize();
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    const size_t charge = before - xPortGetFreeHeapSize();
    gate.open();
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    thread_free(thread);
    let_idle_reclaim();
    return charge;
}

} // namespace

TEST_CASE("thread: a fresh thread is stopped, without task, and plain tasks have no current thread") {
    Thread* thread = thread_alloc();
    REQUIRE_NE(thread, nullptr);
    CHECK_EQ(thread_get_state(thread), THREAD_STATE_STOPPED);
    CHECK_EQ(thread_get_task_handle(thread), nullptr);
    CHECK_EQ(thread_get_return_code(thread), 0);
    // The test runner is a plain RTOS task.
    CHECK_EQ(thread_get_current(), nullptr);
    thread_free(thread);
}

// The body runs once for each subcase, so the checks after them apply to both orders of execution:
// the thread finishing before the join and the thread waiting for it.
TEST_CASE("thread: the callback hears STARTING, RUNNING, STOPPED and join gives the return code") {
    Thread* thread = thread_alloc();
    REQUIRE_NE(thread, nullptr);
    StateRecorder recorder;
    // Has to come before the start, as a running thread refuses a new callback.
    recorder.attach(thread);
    thread_set_main_function(thread, concurrency_test::return_42, nullptr);

    SUBCASE("a thread of higher priority than the caller runs to its end inside thread_start") {
        REQUIRE_EQ(thread_start(thread), ERROR_NONE);
        CHECK_EQ(thread_get_state(thread), THREAD_STATE_STOPPED);
        CHECK_EQ(thread_get_task_handle(thread), nullptr);
    }
    SUBCASE("a thread of lower priority runs once the caller blocks") {
        // Priority 0 is the lowest, so the thread cannot run before the join blocks. Until then it
        // has a task but is still STARTING.
        thread_set_priority(thread, 0);
        REQUIRE_EQ(thread_start(thread), ERROR_NONE);
        CHECK_EQ(thread_get_state(thread), THREAD_STATE_STARTING);
        CHECK_NE(thread_get_task_handle(thread), nullptr);
    }
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    CHECK_EQ(thread_get_state(thread), THREAD_STATE_STOPPED);
    CHECK_EQ(thread_get_task_handle(thread), nullptr);
    CHECK_EQ(thread_get_return_code(thread), 42);

    const TaskHandle_t caller = xTaskGetCurrentTaskHandle();
    REQUIRE_EQ(recorder.heard.size(), 3u);
    CHECK_EQ(recorder.heard[0].state, THREAD_STATE_STARTING);
    CHECK_EQ(recorder.heard[1].state, THREAD_STATE_RUNNING);
    CHECK_EQ(recorder.heard[2].state, THREAD_STATE_STOPPED);
    // STARTING in the caller's task, the others in the thread's own task.
    CHECK_EQ(recorder.heard[0].task, caller);
    CHECK_NE(recorder.heard[1].task, caller);
    CHECK_EQ(recorder.heard[2].task, recorder.heard[1].task);
    // The callback runs without the lock held and sees the new state.
    for (const auto& heard : recorder.heard) CHECK_EQ(heard.reported, heard.state);
    thread_free(thread);
}

// No task exists to wait for, so even a timeout of 0 succeeds.
TEST_CASE("thread: join of a thread that was never started returns at once") {
    Thread* thread = thread_alloc();
    REQUIRE_NE(thread, nullptr);
    const TickType_t start = get_ticks();
    CHECK_EQ(thread_join(thread, 0, 1), ERROR_NONE);
    CHECK_TICKS(get_ticks() - start, 0);
    thread_free(thread);
}

TEST_CASE("thread: join times out while the thread keeps running") {
    Thread* thread = thread_alloc_full("long_runner", 4096, run_for_100_ticks, nullptr, -1);
    REQUIRE_NE(thread, nullptr);
    const TickType_t start = get_ticks();
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);

    CHECK_EQ(thread_join(thread, 5, 1), ERROR_TIMEOUT);
    // The join gives up only when more than 5 ticks have passed, which with steps of 1 is at tick
    // 6.
    CHECK_TICKS(get_ticks() - start, 6);
    CHECK_EQ(thread_get_state(thread), THREAD_STATE_RUNNING);
    CHECK_NE(thread_get_task_handle(thread), nullptr);

    CHECK_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    // Counted from the same start as above: the first join used about 6 ticks of the thread's 100,
    // and this one waits for the rest.
    CHECK_TICKS(get_ticks() - start, 100);
    CHECK_EQ(thread_get_return_code(thread), 100);
    thread_free(thread);
}

TEST_CASE("thread: inside its main function a thread sees itself") {
    Inside inside;
    Thread* thread = thread_alloc_full("a_rather_long_thread_name", 8192, look_inside, &inside, -1);
    REQUIRE_NE(thread, nullptr);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);

    CHECK_EQ(inside.current, thread);
    CHECK_GT(inside.stack_space, 0u);
    // The space is in bytes and so must lie below the 8192 requested. It is a multiple of 8
    // because a stack word has 8 bytes here.
    CHECK_LT(inside.stack_space, 8192u);
    CHECK_EQ(inside.stack_space % 8, 0u);
    // The RTOS keeps 15 characters of the name.
    CHECK_EQ(inside.task_name, std::string("a_rather_long_t"));
    CHECK_EQ(inside.priority, 4u);
    CHECK_EQ(inside.reported_handle, inside.task);
    CHECK_EQ(inside.state, THREAD_STATE_RUNNING);
    // Outside again, in the caller.
    CHECK_EQ(thread_get_current(), nullptr);
    thread_free(thread);
}

TEST_CASE("thread: priority and name reach the RTOS task") {
    Inside inside;
    Thread* thread = thread_alloc();
    REQUIRE_NE(thread, nullptr);
    thread_set_name(thread, "renamed");
    // The second name replaces the first, and only this one may reach the task.
    thread_set_name(thread, "worker");
    thread_set_priority(thread, 6);
    // Nothing reads the affinity back; the thread just has to start and run with it.
    thread_set_affinity(thread, 1);
    thread_set_main_function(thread, look_inside, &inside);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    CHECK_EQ(inside.task_name, std::string("worker"));
    CHECK_EQ(inside.priority, 6u);
    // The stack size was left as thread_alloc sets it, and the free part must be under 4096 bytes.
    CHECK_LT(inside.stack_space, 4096u);
    thread_free(thread);
}

// Bytes are divided by 8 and the rest is dropped: 4100 / 8 gives 512 words like 4096, while 4104
// gives 513. The depth is not read directly but deduced from the heap taken, compared with raw
// tasks of known depth.
TEST_CASE("thread: a stack size of 4100 bytes gives the RTOS a stack of 512 words") {
    const size_t words_512 = heap_charge_of_raw_task(512);
    // The measure tells 512 words from 513 (511 words round up to the same block).
    REQUIRE_NE(heap_charge_of_raw_task(513), words_512);

    CHECK_EQ(heap_charge_of_thread(4100), words_512);
    CHECK_EQ(heap_charge_of_thread(4096), words_512);
    CHECK_EQ(heap_charge_of_thread(4104), heap_charge_of_raw_task(513));
    CHECK_EQ(heap_charge_of_thread(8192), heap_charge_of_raw_task(1024));
}

TEST_CASE("thread: a task that cannot be created gives ERROR_UNDEFINED and STOPPED") {
    Thread* thread = thread_alloc_full("starved", 4096, concurrency_test::return_42, nullptr, -1);
    REQUIRE_NE(thread, nullptr);
    StateRecorder recorder;
    recorder.attach(thread);
    {
        // Brings back the memory of ended tasks first, so that the hog takes that as well.
        let_idle_reclaim();
        // The last size that fails is below 512 bytes, so no remaining block can hold a stack of
        // 4096. The hog lives only in this scope, and its memory is free again for the second
        // start.
        RtosHeapHog hog(256);
        CHECK_EQ(thread_start(thread), ERROR_UNDEFINED);
    }
    CHECK_EQ(thread_get_state(thread), THREAD_STATE_STOPPED);
    CHECK_EQ(thread_get_task_handle(thread), nullptr);
    const TaskHandle_t caller = xTaskGetCurrentTaskHandle();
    REQUIRE_EQ(recorder.heard.size(), 2u);
    CHECK_EQ(recorder.heard[0].state, THREAD_STATE_STARTING);
    CHECK_EQ(recorder.heard[1].state, THREAD_STATE_STOPPED);
    CHECK_EQ(recorder.heard[0].task, caller);
    // No task was created, so the caller's task has to report STOPPED as well.
    CHECK_EQ(recorder.heard[1].task, caller);
    CHECK_EQ(thread_join(thread, 0, 1), ERROR_NONE);

    // Nothing was left half done: with memory back the same thread starts.
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    CHECK_EQ(thread_get_return_code(thread), 42);
    // Two states from the failed start and three from the good one.
    CHECK_EQ(recorder.heard.size(), 5u);
    thread_free(thread);
}

namespace {

// The count is also the return code, so a code left over from an earlier round would be noticed.
int32_t count_runs(void* context) {
    return ++*static_cast<int32_t*>(context);
}

} // namespace

TEST_CASE("thread: a joined thread starts again with its configuration") {
    int32_t runs = 0;
    Thread* thread = thread_alloc_full("again", 4096, count_runs, &runs, -1);
    REQUIRE_NE(thread, nullptr);
    StateRecorder recorder;
    recorder.attach(thread);
    for (int32_t round = 1; round <= 3; round++) {
        CAPTURE(round);
        REQUIRE_EQ(thread_start(thread), ERROR_NONE);
        // The thread must be STOPPED before it can start again or be reconfigured, and the join
        // makes sure of that.
        REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
        CHECK_EQ(thread_get_return_code(thread), round);
    }
    CHECK_EQ(runs, 3);
    REQUIRE_EQ(recorder.heard.size(), 9u);
    // Each round adds three states, so every group of three must repeat the same sequence.
    for (size_t i = 0; i < recorder.heard.size(); i += 3) {
        CHECK_EQ(recorder.heard[i].state, THREAD_STATE_STARTING);
        CHECK_EQ(recorder.heard[i + 1].state, THREAD_STATE_RUNNING);
        CHECK_EQ(recorder.heard[i + 2].state, THREAD_STATE_STOPPED);
    }

    // Reconfigured between runs.
    thread_set_main_function(thread, concurrency_test::return_42, nullptr);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    CHECK_EQ(thread_get_return_code(thread), 42);
    // Still 3, which shows that the replaced main function was not called again.
    CHECK_EQ(runs, 3);
    thread_free(thread);
}

// Asking for the return code is allowed only while the thread is stopped, so it is read before the
// second start and after the second join, not in between.
TEST_CASE("thread: the return code stays until the next start") {
    Gate gate;
    Thread* thread = thread_alloc_full("keeper", 4096, concurrency_test::return_42, nullptr, -1);
    REQUIRE_NE(thread, nullptr);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    CHECK_EQ(thread_get_return_code(thread), 42);
    CHECK_EQ(thread_get_return_code(thread), 42);
    thread_set_main_function(thread, Gate::wait_main, &gate);
    // Setting another main function does not reset the code of the last run.
    CHECK_EQ(thread_get_return_code(thread), 42);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    // The thread is blocked at the gate by now; without this the join would time out.
    gate.open();
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    CHECK_EQ(thread_get_return_code(thread), 7);
    thread_free(thread);
}
