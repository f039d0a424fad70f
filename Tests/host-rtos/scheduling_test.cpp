// Which task runs when: priority order, preemption inside the call that
// readies a task, first come first served among equals, suspension, deletion.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#include <semphr.h>

#include <atomic>
#include <chrono>

using namespace host_rtos_test;

// Checks the scheduler's choices by letting tasks write to a log and comparing the resulting
// order. The runner sits between the tasks it spawns: those at 0 and 1 wait until it blocks or
// lowers its own priority, those at 5 run inside the call that readies them, and those at
// RUNNER_PRIORITY need it to yield or delay. An entry the runner logs right after a call therefore
// shows whether a switch happened inside that call. Other tests cover suspension, deletion, task
// memory, thread-local slots, stack marks and switches deferred by a suspended scheduler or a
// critical section.
TEST_CASE("ready tasks run highest priority first, equals in the order they became ready") {
    TaskSet tasks;
    EventLog log;
    // All are below the runner: none runs until the runner blocks.
    tasks.spawn("low_a", 0, [&] { log.add("low_a"); });
    tasks.spawn("mid_a", 1, [&] { log.add("mid_a"); });
    tasks.spawn("low_b", 0, [&] { log.add("low_b"); });
    tasks.spawn("mid_b", 1, [&] { log.add("mid_b"); });
    CHECK(log.joined().empty());
    // The runner steps aside here. Spawning alternated between priorities 0 and 1, so a log in
    // plain creation order would not pass.
    let_lower_tasks_run();
    CHECK_EQ(log.joined(), "mid_a mid_b low_a low_b");
}

TEST_CASE("a task of higher priority runs inside the call that readies it") {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    EventGroupHandle_t group = xEventGroupCreate();

    // doctest runs the whole test body again for each subcase, so each one starts with a new
    // semaphore, group and log, and they share the check and the cleanup at the end.
    SUBCASE("creation") {
        tasks.spawn("high", 5, [&] { log.add("high"); });
        log.add("caller");
    }
    SUBCASE("give") {
        tasks.spawn("high", 5, [&] {
            // The semaphore is created empty, so the task blocks here at creation and logs nothing
            // until the give.
            xSemaphoreTake(semaphore, portMAX_DELAY);
            log.add("high");
        });
        xSemaphoreGive(semaphore);
        log.add("caller");
    }
    SUBCASE("set bits") {
        tasks.spawn("high", 5, [&] {
            xEventGroupWaitBits(group, 0x1, pdTRUE, pdFALSE, portMAX_DELAY);
            log.add("high");
        });
        xEventGroupSetBits(group, 0x1);
        log.add("caller");
    }
    SUBCASE("resume") {
        tasks.spawn("high", 5, [&] {
            // The task suspends itself before logging, so only the resume can produce its entry.
            vTaskSuspend(nullptr);
            log.add("high");
        });
        vTaskResume(xTaskGetHandle("high"));
        log.add("caller");
    }
    SUBCASE("priority raised") {
        // It logs "high" despite its name so that the shared check fits. Created at 1, it cannot
        // run before the change to 5, and then it logs inside that call.
        TaskHandle_t low = tasks.spawn("low", 1, [&] { log.add("high"); });
        vTaskPrioritySet(low, 5);
        log.add("caller");
    }
    CHECK_EQ(log.joined(), "high caller");
    vSemaphoreDelete(semaphore);
    vEventGroupDelete(group);
}

TEST_CASE("a task readied at the same priority waits for the running one to block") {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    tasks.spawn("equal", RUNNER_PRIORITY, [&] {
        xSemaphoreTake(semaphore, portMAX_DELAY);
        log.add("equal");
    });
    vTaskDelay(1);  // the new task runs once and blocks on the semaphore
    // The waiter becomes ready here, but an equal priority does not preempt, so the runner logs
    // first and hands over only at its yield.
    xSemaphoreGive(semaphore);
    log.add("runner");
    taskYIELD();
    CHECK_EQ(log.joined(), "runner equal");
    vSemaphoreDelete(semaphore);
}

TEST_CASE("taskYIELD hands over to equals only, in turn") {
    TaskSet tasks;
    EventLog log;
    for (const char* name : {"a", "b"}) {
        tasks.spawn(name, RUNNER_PRIORITY, [&log, name] {
            for (int round = 0; round < 2; round++) {
                log.add(name);
                taskYIELD();
            }
        });
    }
    // This task is ready all along yet must not appear in the log, because the runner yields but
    // does not block before the check.
    tasks.spawn("lower", 1, [&] { log.add("lower"); });
    // The first two yields let "a" and "b" log once each. At the third, both return from their own
    // last yield and end without logging, so the runner's third entry closes the list.
    for (int round = 0; round < 3; round++) {
        log.add("runner");
        taskYIELD();
    }
    CHECK_EQ(log.joined(), "runner a b runner a b runner");
}

TEST_CASE("a task preempted by a higher one goes behind its equals, as on FreeRTOS") {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t wake_high = xSemaphoreCreateBinary();
    tasks.spawn("high", 5, [&] {
        xSemaphoreTake(wake_high, portMAX_DELAY);
        log.add("high");
    });
    tasks.spawn("first", 1, [&] {
        log.add("first");
        xSemaphoreGive(wake_high);  // preempted here by "high"
        log.add("first again");
    });
    tasks.spawn("second", 1, [&] { log.add("second"); });
    // "second" has been ready since it was spawned, while "first" joins the line again only when
    // it is preempted. So "second" logs before "first" gets to finish.
    let_lower_tasks_run();
    CHECK_EQ(log.joined(), "first high second first again");
    vSemaphoreDelete(wake_high);
}

TEST_CASE("equal tasks take turns whenever a higher task runs and blocks again") {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t wake_high = xSemaphoreCreateBinary();
    TaskHandle_t high = tasks.spawn("high", 5, [&] {
        // The loop has no work to do: the brief trip through a higher priority is what makes the
        // tasks at 1 change places.
        while (xSemaphoreTake(wake_high, portMAX_DELAY) == pdPASS) {
        }
    });
    // Each round the poller readies "high", which runs and blocks again at once.
    for (const char* name : {"a", "b", "c"}) {
        tasks.spawn(name, 1, [&log, &wake_high, name] {
            for (int round = 0; round < 3; round++) {
                log.add(name);
                xSemaphoreGive(wake_high);
            }
        });
    }
    let_lower_tasks_run();
    CHECK_EQ(log.joined(), "a b c a b c a b c");
    // This task waits without a timeout and would not end by itself, so it is stopped before the
    // semaphore it waits on is deleted.
    tasks.kill(high);
    vSemaphoreDelete(wake_high);
}

TEST_CASE("pollers of equal priority beside a task that wakes every tick share the processor") {
    TaskSet tasks;
    // Several tasks loop on this flag while another sets it. Being atomic, it is read afresh in
    // each pass and not kept in a register.
    std::atomic<bool> is_done {false};
    long loops[2] = {0, 0};
    tasks.spawn("ticker", 5, [&] {
        while (!is_done) vTaskDelay(1);
    });
    for (int i = 0; i < 2; i++) {
        tasks.spawn(i == 0 ? "poller_a" : "poller_b", 1, [&loops, &is_done, i] {
            while (!is_done) {
                loops[i]++;
                xTaskGetTickCount();  // an RTOS call: "ticker" takes over each tick
            }
        });
    }
    // At 6 this task outranks the ticker and both pollers, so they cannot keep it from ending the
    // test after 200 ticks.
    tasks.spawn("stopper", 6, [&] {
        vTaskDelay(200);
        is_done = true;
    });
    // At priority 0 the runner only gets back in when the pollers end.
    vTaskPrioritySet(nullptr, 0);
    // The runner gets here only once both pollers have ended, so the plain counters can be read
    // without a race.
    vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
    CHECK_GT(loops[0], 0);
    CHECK_GT(loops[1], 0);
    // Both ran about half of the time.
    CHECK_GT(loops[0] * 4, loops[1]);
    // Each count must be more than a quarter of the other: 300 against 1000 passes, as 1200 is
    // larger, while 200 against 1000 fails.
    CHECK_GT(loops[1] * 4, loops[0]);
}

TEST_CASE("a task lowering its own priority yields to a ready task now above it") {
    TaskSet tasks;
    EventLog log;
    tasks.spawn("lower", 1, [&] { log.add("lower"); });
    vTaskPrioritySet(nullptr, 0);
    // The waiting task at 1 has already run to its end inside the call that lowered the runner to
    // 0, so this entry comes second.
    log.add("runner");
    vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
    CHECK_EQ(uxTaskPriorityGet(nullptr), RUNNER_PRIORITY);
    CHECK_EQ(log.joined(), "lower runner");
}

TEST_CASE("suspend and resume") {
    TaskSet tasks;
    int rounds = 0;
    TaskHandle_t worker = tasks.spawn("worker", 5, [&] {
        for (;;) {
            rounds++;
            vTaskDelay(10000);
        }
    });
    // The first round ran at creation, and the worker is now in its long delay.
    CHECK_EQ(rounds, 1);
    CHECK_EQ(eTaskGetState(worker), eBlocked);
    vTaskSuspend(worker);
    CHECK_EQ(eTaskGetState(worker), eSuspended);
    // This is ten times the worker's delay, so the delay would have run out long ago. Passing time
    // alone does not end a suspension.
    vTaskDelay(100000);
    CHECK_EQ(rounds, 1);
    // Resuming ends the delay it was taken out of.
    vTaskResume(worker);
    CHECK_EQ(rounds, 2);
    // Resuming a task that is not suspended does nothing.
    vTaskResume(worker);
    CHECK_EQ(rounds, 2);
    // The worker began its new delay of 10000 inside the resume, before the runner starts this
    // equal one, and it has the higher priority. Its third round is therefore counted before the
    // runner goes on.
    vTaskDelay(10000);
    CHECK_EQ(rounds, 3);
    tasks.kill(worker);
}

TEST_CASE("a task suspended while it waits on a semaphore keeps waiting once resumed") {
    TaskSet tasks;
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    BaseType_t result = -1;
    TaskHandle_t waiter = tasks.spawn("waiter", 5, [&] { result = xSemaphoreTake(semaphore, 50); });
    vTaskSuspend(waiter);
    xSemaphoreGive(semaphore);  // a suspended task takes nothing
    CHECK_EQ(uxSemaphoreGetCount(semaphore), 1);
    // The waiter looks at the semaphore again inside this call, finds the count of 1 and takes it,
    // so its wait ends with success and not with a timeout.
    vTaskResume(waiter);
    CHECK_EQ(result, pdPASS);
    CHECK_EQ(uxSemaphoreGetCount(semaphore), 0);
    vSemaphoreDelete(semaphore);
}

TEST_CASE("task states as others see them") {
    TaskSet tasks;
    SemaphoreHandle_t never = xSemaphoreCreateBinary();
    // At priority 1 this task cannot start while the runner keeps the processor, so it stays ready
    // through the checks. The three at 5 have already run as far as their wait.
    TaskHandle_t ready = tasks.spawn("ready", 1, [] {});
    TaskHandle_t delayed = tasks.spawn("delayed", 5, [] { vTaskDelay(1000); });
    TaskHandle_t waiting = tasks.spawn("waiting", 5, [&] { xSemaphoreTake(never, portMAX_DELAY); });
    TaskHandle_t suspended = tasks.spawn("suspended", 5, [] { vTaskSuspend(nullptr); });
    CHECK_EQ(eTaskGetState(xTaskGetCurrentTaskHandle()), eRunning);
    CHECK_EQ(eTaskGetState(ready), eReady);
    CHECK_EQ(eTaskGetState(delayed), eBlocked);
    CHECK_EQ(eTaskGetState(waiting), eBlocked);
    CHECK_EQ(eTaskGetState(suspended), eSuspended);
    // A task deleted by another is gone at once, its handle no longer valid;
    // one that deleted itself shows as deleted until the idle task runs
    // (task_deletion_test.cpp).
    tasks.kill(waiting);
    // The task blocked on this semaphore has to be gone before the semaphore is deleted.
    vSemaphoreDelete(never);
}

TEST_CASE("deleting another task stops it wherever it waits") {
    TaskSet tasks;
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    SemaphoreHandle_t never = xSemaphoreCreateBinary();
    // Counted before the spawns, so the last comparison shows whether all three victims were
    // reclaimed.
    const UBaseType_t count_before = uxTaskGetNumberOfTasks();
    int after_wait = 0;
    TaskHandle_t victims[3];
    victims[0] = tasks.spawn("delayed", 5, [&] {
        vTaskDelay(10000);
        after_wait++;
    });
    victims[1] = tasks.spawn("semaphore", 5, [&] {
        xSemaphoreTake(never, portMAX_DELAY);
        after_wait++;
    });
    // This victim is deleted before it has run at all, while the other two are stopped in the
    // middle of a wait.
    victims[2] = tasks.spawn("ready", 1, [&] { after_wait++; });
    CHECK_EQ(uxTaskGetNumberOfTasks(), count_before + 3);
    for (TaskHandle_t victim : victims) tasks.kill(victim);
    xSemaphoreGive(never);
    // This outlasts the first victim's delay of 10000, so a survivor would have raised the
    // counter. It also gives the idle task time to run.
    vTaskDelay(20000);
    CHECK_EQ(after_wait, 0);
    // The idle task has reclaimed them; the semaphore's give found no waiter.
    CHECK_EQ(uxTaskGetNumberOfTasks(), count_before);
    CHECK_EQ(uxSemaphoreGetCount(never), 1);
    vSemaphoreDelete(mutex);
    vSemaphoreDelete(never);
}

TEST_CASE("a task deleting itself or returning frees its memory once the idle task runs") {
    TaskSet tasks;
    const size_t free_before = xPortGetFreeHeapSize();
    // An empty body at priority 5 has already returned when the spawn is over. The memory is still
    // missing from the heap at the next check, because only the idle task gives it back.
    tasks.spawn("returns", 5, [] {}, 1024);
    CHECK_LT(xPortGetFreeHeapSize(), free_before);
    let_idle_run();
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("names are cut to configMAX_TASK_NAME_LEN - 1 characters and found by xTaskGetHandle") {
    TaskSet tasks;
    TaskHandle_t task = tasks.spawn("a_rather_long_task_name", 1, [] {});
    // One character fewer than the limit, because the name's terminator takes the last place.
    CHECK_EQ(std::string(pcTaskGetName(task)), std::string("a_rather_long_task_name").substr(0, configMAX_TASK_NAME_LEN - 1));
    CHECK_EQ(xTaskGetHandle(pcTaskGetName(task)), task);
    CHECK_EQ(xTaskGetHandle("no such task"), nullptr);
    // A null handle stands for the calling task, here the runner.
    CHECK_EQ(std::string(pcTaskGetName(nullptr)), "test_runner");
    CHECK_EQ(xTaskGetHandle("test_runner"), xTaskGetCurrentTaskHandle());
}

TEST_CASE("thread-local storage slots are per task and null at creation") {
    TaskSet tasks;
    int marker = 0;
    void* seen[configNUM_THREAD_LOCAL_STORAGE_POINTERS] = {};
    bool all_null = true;
    TaskHandle_t task = tasks.spawn("tls", 5, [&] {
        for (BaseType_t i = 0; i < configNUM_THREAD_LOCAL_STORAGE_POINTERS; i++) {
            all_null = all_null && pvTaskGetThreadLocalStoragePointer(nullptr, i) == nullptr;
        }
        vTaskSetThreadLocalStoragePointer(nullptr, 1, &marker);
        // The pause lets the runner read and write this task's slots from outside before the
        // second pass records them.
        vTaskSuspend(nullptr);
        for (BaseType_t i = 0; i < configNUM_THREAD_LOCAL_STORAGE_POINTERS; i++) {
            seen[i] = pvTaskGetThreadLocalStoragePointer(nullptr, i);
        }
    });
    CHECK(all_null);
    CHECK_EQ(pvTaskGetThreadLocalStoragePointer(task, 1), &marker);
    CHECK_EQ(pvTaskGetThreadLocalStoragePointer(nullptr, 1), nullptr);
    // Written from outside through the handle, this value must be found by the task itself once it
    // resumes. The test needs at least five slots for index 4 to exist.
    vTaskSetThreadLocalStoragePointer(task, 4, &all_null);
    vTaskResume(task);
    CHECK_EQ(seen[1], &marker);
    CHECK_EQ(seen[4], &all_null);
    CHECK_EQ(seen[0], nullptr);
    // An index out of range is ignored and reads as null.
    vTaskSetThreadLocalStoragePointer(nullptr, configNUM_THREAD_LOCAL_STORAGE_POINTERS, &marker);
    vTaskSetThreadLocalStoragePointer(nullptr, -1, &marker);
    CHECK_EQ(pvTaskGetThreadLocalStoragePointer(nullptr, configNUM_THREAD_LOCAL_STORAGE_POINTERS), nullptr);
    CHECK_EQ(pvTaskGetThreadLocalStoragePointer(nullptr, -1), nullptr);
}

namespace {

// Each level adds a frame of more than 1024 bytes, and the mark is read at the deepest one, so a
// depth of 16 puts 17 buffers on the stack. Inlining could merge the frames, hence the attribute.
__attribute__((noinline)) UBaseType_t water_mark_at_depth(int depth) {
    char buffer[1024];
    buffer[0] = static_cast<char>(depth);
    const UBaseType_t mark = depth > 0 ? water_mark_at_depth(depth - 1) : uxTaskGetStackHighWaterMark(nullptr);
    // The buffer escapes after the call, which keeps this frame on the stack.
    asm volatile("" : : "r"(buffer) : "memory");
    return mark;
}

} // namespace

// FreeRTOS's POSIX port runs each task on its thread's own stack: the mark never moves.
TEST_CASE("the stack high-water mark is below the depth and shrinks with deeper use" * doctest::skip(ON_FREERTOS)) {
    TaskSet tasks;
    UBaseType_t shallow = 0;
    UBaseType_t deep = 0;
    UBaseType_t seen_from_outside = 0;
    TaskHandle_t task = tasks.spawn("stack", 5, [&] {
        shallow = uxTaskGetStackHighWaterMark(nullptr);
        deep = water_mark_at_depth(16);
        vTaskSuspend(nullptr);
    }, 8192);
    seen_from_outside = uxTaskGetStackHighWaterMark(task);
    CHECK_GT(shallow, 0u);
    CHECK_LT(shallow, 8192u);
    CHECK_LT(deep, shallow);
    // The mark counts StackType_t units, so the bytes are divided: with 8-byte units, 16 * 1024
    // bytes are 2048. Asking for 16 of the 17 buffers leaves a margin for what the shallow reading
    // had already used.
    CHECK_GE(shallow - deep, 16u * 1024 / sizeof(StackType_t));
    // The deep frames are gone by now, but the mark records the least space ever left, so it does
    // not rise again.
    CHECK_EQ(seen_from_outside, deep);
    tasks.kill(task);
}

TEST_CASE("xTaskGetSchedulerState follows vTaskSuspendAll, which defers preemption") {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    tasks.spawn("high", 5, [&] {
        xSemaphoreTake(semaphore, portMAX_DELAY);
        log.add("high");
    });
    CHECK_EQ(xTaskGetSchedulerState(), taskSCHEDULER_RUNNING);
    vTaskSuspendAll();
    // Suspensions nest, so it takes two resumes to undo these two calls.
    vTaskSuspendAll();
    CHECK_EQ(xTaskGetSchedulerState(), taskSCHEDULER_SUSPENDED);
    xSemaphoreGive(semaphore);
    log.add("held");
    // One level is still open: "high" has been given its semaphore but cannot run, and pdFALSE
    // says that no switch took place.
    CHECK_EQ(xTaskResumeAll(), pdFALSE);
    log.add("still held");
    // This closes the last level. "high" runs before the call returns, and pdTRUE reports the
    // switch.
    CHECK_EQ(xTaskResumeAll(), pdTRUE);
    CHECK_EQ(xTaskGetSchedulerState(), taskSCHEDULER_RUNNING);
    CHECK_EQ(log.joined(), "held still held high");
    vSemaphoreDelete(semaphore);
}

// FreeRTOS's POSIX port switches at a yield even inside a critical section;
// on a device the switch waits for its end, as here.
TEST_CASE("a critical section defers preemption until it closes" * doctest::skip(ON_FREERTOS)) {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    tasks.spawn("high", 5, [&] {
        xSemaphoreTake(semaphore, portMAX_DELAY);
        log.add("high");
    });
    taskENTER_CRITICAL();
    xSemaphoreGive(semaphore);
    log.add("inside");
    // The switch held back since the give happens here, which puts "high" between the runner's two
    // entries.
    taskEXIT_CRITICAL();
    log.add("after");
    CHECK_EQ(log.joined(), "inside high after");
    vSemaphoreDelete(semaphore);
}

TEST_CASE("a task lowering its own priority yields to a task ready at its new priority") {
    TaskSet tasks;
    EventLog log;
    tasks.spawn("equal", 1, [&] { log.add("equal"); });
    // The two tasks tie at 1, with none above the runner. Lowering itself still puts the runner
    // behind the task that was already ready there.
    vTaskPrioritySet(nullptr, 1);
    log.add("runner");
    vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
    CHECK_EQ(log.joined(), "equal runner");
}
