// Binary and counting semaphores, mutexes with priority inheritance, and
// recursive mutexes.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <semphr.h>

using namespace host_rtos_test;

// The runner makes every call here itself, so no other task can give the semaphore and each
// failing take fails for want of a give.
TEST_CASE("a binary semaphore starts empty and holds at most one give") {
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    CHECK_EQ(xSemaphoreTake(semaphore, 0), pdFAIL);
    CHECK_EQ(xSemaphoreGive(semaphore), pdPASS);
    // The first give was not taken yet, so the semaphore is full and the second is refused rather
    // than remembered.
    CHECK_EQ(xSemaphoreGive(semaphore), pdFAIL);
    CHECK_EQ(xSemaphoreTake(semaphore, 0), pdPASS);
    // The single give was used up by the take before, so this one waits its 10 ticks and then
    // fails.
    CHECK_EQ(xSemaphoreTake(semaphore, 10), pdFAIL);
    vSemaphoreDelete(semaphore);
}

TEST_CASE("a counting semaphore counts between zero and its maximum") {
    // Maximum 3, initial count 2: one give brings it to 3, the next is refused, and three takes
    // bring it down to 0.
    SemaphoreHandle_t semaphore = xSemaphoreCreateCounting(3, 2);
    CHECK_EQ(uxSemaphoreGetCount(semaphore), 2u);
    CHECK_EQ(xSemaphoreGive(semaphore), pdPASS);
    CHECK_EQ(xSemaphoreGive(semaphore), pdFAIL);
    for (int i = 0; i < 3; i++) CHECK_EQ(xSemaphoreTake(semaphore, 0), pdPASS);
    CHECK_EQ(xSemaphoreTake(semaphore, 0), pdFAIL);
    CHECK_EQ(uxSemaphoreGetCount(semaphore), 0u);
    vSemaphoreDelete(semaphore);
}

TEST_CASE("give and take from ISR") {
    SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
    // Both calls share this flag and would set it only if they readied a task of higher priority.
    // No task waits on the semaphore, so it must still be pdFALSE at the end.
    BaseType_t woken = pdFALSE;
    CHECK_EQ(xSemaphoreGiveFromISR(semaphore, &woken), pdPASS);
    CHECK_EQ(xSemaphoreTakeFromISR(semaphore, &woken), pdPASS);
    CHECK_EQ(xSemaphoreTakeFromISR(semaphore, &woken), pdFAIL);
    CHECK_EQ(woken, pdFALSE);
    vSemaphoreDelete(semaphore);
}

TEST_CASE("a mutex knows its holder and is not re-entrant") {
    TaskSet tasks;
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    CHECK_EQ(xSemaphoreGetMutexHolder(mutex), nullptr);
    CHECK_EQ(xSemaphoreTake(mutex, 0), pdPASS);
    CHECK_EQ(xSemaphoreGetMutexHolder(mutex), xTaskGetCurrentTaskHandle());
    // The runner already holds the mutex, so it waits for itself and times out. The failed take
    // adds nothing, which is why a single give below frees the mutex.
    CHECK_EQ(xSemaphoreTake(mutex, 10), pdFAIL);
    // Neither pdPASS nor pdFAIL, so the check cannot succeed unless the task really stored a
    // result.
    BaseType_t other_result = -1;
    tasks.spawn("other", 5, [&] { other_result = xSemaphoreTake(mutex, 20); });
    // Longer than the 20 ticks "other" waits, so its take has ended before the result is read and
    // before the mutex is given.
    vTaskDelay(30);
    CHECK_EQ(other_result, pdFAIL);
    CHECK_EQ(xSemaphoreGive(mutex), pdPASS);
    CHECK_EQ(xSemaphoreGetMutexHolder(mutex), nullptr);
    // Giving a free mutex is refused.
    CHECK_EQ(xSemaphoreGive(mutex), pdFAIL);
    vSemaphoreDelete(mutex);
}

TEST_CASE("a mutex holder inherits the priority of a higher waiter until it gives the mutex back") {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    // The two start semaphores keep "high" and "middle" blocked until "low" holds the mutex.
    // Without them both would run first, as they outrank it, and nothing would be inherited.
    SemaphoreHandle_t start_high = xSemaphoreCreateBinary();
    SemaphoreHandle_t start_middle = xSemaphoreCreateBinary();
    UBaseType_t priority_while_held = 0;
    UBaseType_t priority_from_isr = 0;
    UBaseType_t base_priority = 0;
    tasks.spawn("low", 1, [&] {
        xSemaphoreTake(mutex, portMAX_DELAY);
        xSemaphoreGive(start_high);  // "high" now waits for the mutex
        // Without inheritance "middle" would take over here and starve "high".
        xSemaphoreGive(start_middle);
        // nullptr asks about the calling task. The two priority calls report the raised value, 6,
        // while the base priority stays at the 1 it was spawned with.
        priority_while_held = uxTaskPriorityGet(nullptr);
        priority_from_isr = uxTaskPriorityGetFromISR(nullptr);
        base_priority = uxTaskBasePriorityGet(nullptr);
        log.add("low works");
        xSemaphoreGive(mutex);  // "high", then "middle", run inside this give
        log.add("low done");
    });
    tasks.spawn("high", 6, [&] {
        xSemaphoreTake(start_high, portMAX_DELAY);
        xSemaphoreTake(mutex, portMAX_DELAY);
        log.add("high has it");
        xSemaphoreGive(mutex);
    });
    tasks.spawn("middle", 4, [&] {
        xSemaphoreTake(start_middle, portMAX_DELAY);
        log.add("middle");
    });
    // "low" ranks below the runner and has not run so far. "high" and "middle" already wait on
    // their start semaphores when it begins.
    let_lower_tasks_run();
    // The give drops "low" to 1, so "high" at 6 and then "middle" at 4 go ahead of its last entry.
    CHECK_EQ(log.joined(), "low works high has it middle low done");
    CHECK_EQ(priority_while_held, 6u);  // the inherited priority, the one in use
    CHECK_EQ(priority_from_isr, 6u);
    CHECK_EQ(base_priority, 1u);
    vSemaphoreDelete(mutex);
    vSemaphoreDelete(start_high);
    vSemaphoreDelete(start_middle);
}

namespace {

// A low task that holds `mutex` while it waits for `proceed`.
struct HolderScene {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    SemaphoreHandle_t proceed = xSemaphoreCreateBinary();
    // Lets the tests compare the mutex's holder with this task and read its priority.
    TaskHandle_t holder = nullptr;

    // Returns with the holder owning the mutex and blocked on `proceed`. The task captures `this`,
    // so the scene must stay where it was built.
    HolderScene() {
        holder = tasks.spawn("holder", 1, [this] {
            xSemaphoreTake(mutex, portMAX_DELAY);
            xSemaphoreTake(proceed, portMAX_DELAY);
            log.add("holder proceeds");
            xSemaphoreGive(mutex);
            log.add("holder gave");
        });
        // The holder has priority 1 and would not have taken the mutex yet if the runner did not
        // step aside here.
        let_lower_tasks_run();
    }

    // The holder must be past its last give before the semaphores go, so a test has to give
    // `proceed` before its scene ends. The holder may still have its last log entry to write at
    // that point.
    ~HolderScene() {
        let_lower_tasks_run();
        vSemaphoreDelete(mutex);
        vSemaphoreDelete(proceed);
    }

    // At priority 7 the waiter runs inside the spawn, so on return it is already blocked on the
    // mutex and the holder has been raised from 1 to 7. The timeout is captured by value because
    // the task outlives this call.
    void spawn_waiter(TickType_t timeout) {
        tasks.spawn("waiter", 7, [this, timeout] {
            if (xSemaphoreTake(mutex, timeout) == pdPASS) {
                log.add("waiter has it");
                xSemaphoreGive(mutex);
            } else {
                log.add("waiter timed out");
            }
        });
    }
};

} // namespace

TEST_CASE("inheritance: the holder runs at the waiter's priority, then drops back when it gives") {
    HolderScene scene;
    REQUIRE_EQ(xSemaphoreGetMutexHolder(scene.mutex), scene.holder);
    scene.spawn_waiter(portMAX_DELAY);
    // The holder is at 7, above the runner, so it runs inside this give. Its own give drops it to
    // 1, the waiter takes the mutex and ends, and only then does the runner go on to its log
    // entry.
    xSemaphoreGive(scene.proceed);
    scene.log.add("runner");
    let_lower_tasks_run();
    // The holder outran the runner while it held the mutex, and fell behind it once it gave.
    CHECK_EQ(scene.log.joined(), "holder proceeds waiter has it runner holder gave");
}

TEST_CASE("inheritance ends when the waiter times out") {
    HolderScene scene;
    scene.spawn_waiter(10);
    // Outlasts the waiter's 10 ticks. The holder owns just this one mutex, so the timeout puts it
    // back to 1 at once.
    vTaskDelay(20);
    // Readies the holder at 1 only, so the runner keeps the processor and logs first.
    xSemaphoreGive(scene.proceed);
    scene.log.add("runner");
    let_lower_tasks_run();
    CHECK_EQ(scene.log.joined(), "waiter timed out runner holder proceeds holder gave");
}

TEST_CASE("inheritance raises the holder only, not the holder of what the holder waits for") {
    HolderScene scene;
    SemaphoreHandle_t outer = xSemaphoreCreateMutex();
    // "middle" holds outer and waits for the scene's mutex, held by "holder".
    TaskHandle_t middle = scene.tasks.spawn("middle", 1, [&] {
        xSemaphoreTake(outer, portMAX_DELAY);
        xSemaphoreTake(scene.mutex, portMAX_DELAY);
        scene.log.add("middle has both");
        xSemaphoreGive(scene.mutex);
        xSemaphoreGive(outer);
    });
    // "middle" needs the processor to take outer and block on the scene's mutex. It is at 1 like
    // the holder, so its waiting raises nobody.
    let_lower_tasks_run();
    // "top" blocks on outer inside the spawn and raises "middle" to 7. "middle" is itself blocked,
    // and the raise goes no further.
    scene.tasks.spawn("top", 7, [&] {
        xSemaphoreTake(outer, portMAX_DELAY);
        scene.log.add("top has outer");
        xSemaphoreGive(outer);
    });
    CHECK_EQ(uxTaskPriorityGet(middle), 7u);
    CHECK_EQ(uxTaskPriorityGet(scene.holder), 1u);
    // "holder" is still at 1: it runs only when the runner lets lower tasks run.
    xSemaphoreGive(scene.proceed);
    scene.log.add("runner");
    let_lower_tasks_run();
    // The holder's give lets "middle" run at 7. It keeps that priority while it holds outer, and
    // giving outer lets "top" in. The holder, at 1, writes its last entry after both.
    CHECK_EQ(scene.log.joined(), "runner holder proceeds middle has both top has outer holder gave");
    vSemaphoreDelete(outer);
}

TEST_CASE("inheritance lasts until the holder holds no mutex at all") {
    TaskSet tasks;
    EventLog log;
    SemaphoreHandle_t awaited = xSemaphoreCreateMutex();
    SemaphoreHandle_t other = xSemaphoreCreateMutex();
    SemaphoreHandle_t proceed = xSemaphoreCreateBinary();
    UBaseType_t after_first_give = 0;
    UBaseType_t after_second_give = 0;
    tasks.spawn("holder", 1, [&] {
        // "other" is taken first and given last, so that the holder still has a mutex after it
        // gives the one the waiter wants.
        xSemaphoreTake(other, portMAX_DELAY);
        xSemaphoreTake(awaited, portMAX_DELAY);
        xSemaphoreTake(proceed, portMAX_DELAY);
        xSemaphoreGive(awaited);  // readies "waiter", equal to the holder still at 7
        after_first_give = uxTaskPriorityGet(nullptr);
        log.add("holder still inherits");
        xSemaphoreGive(other);
        // The give before this line dropped the task to 1, so the line runs only when the runner
        // steps aside.
        after_second_give = uxTaskPriorityGet(nullptr);
        log.add("holder done");
    });
    let_lower_tasks_run();
    tasks.spawn("waiter", 7, [&] {
        xSemaphoreTake(awaited, portMAX_DELAY);
        log.add("waiter");
        xSemaphoreGive(awaited);
    });
    xSemaphoreGive(proceed);
    // Still at 7 after the first give, the holder keeps the processor until it
    // gives "other"; then the waiter runs, then the runner.
    log.add("runner");
    let_lower_tasks_run();
    CHECK_EQ(log.joined(), "holder still inherits waiter runner holder done");
    CHECK_EQ(after_first_give, 7u);
    CHECK_EQ(after_second_give, 1u);
    vSemaphoreDelete(awaited);
    vSemaphoreDelete(other);
    vSemaphoreDelete(proceed);
}

TEST_CASE("a waiter that times out lowers a holder of several mutexes only once it gives them all") {
    TaskSet tasks;
    SemaphoreHandle_t awaited = xSemaphoreCreateMutex();
    SemaphoreHandle_t other = xSemaphoreCreateMutex();
    SemaphoreHandle_t proceed = xSemaphoreCreateBinary();
    TaskHandle_t holder = tasks.spawn("holder", 1, [&] {
        xSemaphoreTake(other, portMAX_DELAY);
        xSemaphoreTake(awaited, portMAX_DELAY);
        xSemaphoreTake(proceed, portMAX_DELAY);
        xSemaphoreGive(awaited);
        xSemaphoreGive(other);
    });
    let_lower_tasks_run();
    // The waiter blocks inside the spawn and raises the holder to 7. Its take fails after 10
    // ticks, so it has nothing to give back.
    tasks.spawn("waiter", 7, [&] { xSemaphoreTake(awaited, 10); });
    CHECK_EQ(uxTaskPriorityGet(holder), 7u);
    vTaskDelay(20);  // the waiter has timed out
    // With a single mutex the timeout would have lowered the holder. Here it also holds "other",
    // so it stays at 7.
    CHECK_EQ(uxTaskPriorityGet(holder), 7u);
    xSemaphoreGive(proceed);
    // The holder ran at 7 inside the give of `proceed`. Once it has given both mutexes it is back
    // at 1 and needs the runner to step aside before it can end.
    let_lower_tasks_run();
    CHECK(tasks.finished(holder));
    vSemaphoreDelete(awaited);
    vSemaphoreDelete(other);
    vSemaphoreDelete(proceed);
}

TEST_CASE("a recursive mutex counts the holder's takes") {
    TaskSet tasks;
    SemaphoreHandle_t mutex = xSemaphoreCreateRecursiveMutex();
    CHECK_EQ(xSemaphoreTakeRecursive(mutex, 0), pdPASS);
    CHECK_EQ(xSemaphoreTakeRecursive(mutex, 0), pdPASS);
    // The holder never waits for its own recursive mutex, so even an endless timeout returns at
    // once. The count is now 3.
    CHECK_EQ(xSemaphoreTakeRecursive(mutex, portMAX_DELAY), pdPASS);
    BaseType_t other_result = -1;
    tasks.spawn("other", 5, [&] {
        other_result = xSemaphoreTakeRecursive(mutex, 10);
        // Gives only what it took, so a wrong success would not leave the mutex with this task.
        if (other_result == pdPASS) xSemaphoreGiveRecursive(mutex);
    });
    vTaskDelay(20);
    CHECK_EQ(other_result, pdFAIL);
    // `remaining` is the number of takes still open after each give: at 2 and 1 the runner is the
    // holder, at 0 nobody is.
    for (int remaining = 2; remaining >= 0; remaining--) {
        CHECK_EQ(xSemaphoreGiveRecursive(mutex), pdPASS);
        CHECK_EQ(xSemaphoreGetMutexHolder(mutex), remaining > 0 ? xTaskGetCurrentTaskHandle() : nullptr);
    }
    // One give too many is refused.
    CHECK_EQ(xSemaphoreGiveRecursive(mutex), pdFAIL);
    // Runs to its end inside the spawn, being above the runner, so its result has replaced the
    // earlier pdFAIL by the time of the check.
    tasks.spawn("taker", 5, [&] {
        other_result = xSemaphoreTakeRecursive(mutex, 0);
        xSemaphoreGiveRecursive(mutex);
    });
    CHECK_EQ(other_result, pdPASS);
    vSemaphoreDelete(mutex);
}

TEST_CASE("a task waiting for a recursive mutex gets it when the count returns to zero") {
    TaskSet tasks;
    SemaphoreHandle_t mutex = xSemaphoreCreateRecursiveMutex();
    xSemaphoreTakeRecursive(mutex, 0);
    xSemaphoreTakeRecursive(mutex, 0);
    bool has_it = false;
    tasks.spawn("waiter", 5, [&] {
        xSemaphoreTakeRecursive(mutex, portMAX_DELAY);
        has_it = true;
        xSemaphoreGiveRecursive(mutex);
    });
    // The count goes from 2 to 1, so the runner remains the holder and the waiter stays blocked.
    xSemaphoreGiveRecursive(mutex);
    CHECK_FALSE(has_it);
    // The count reaches 0. The waiter outranks the runner and sets the flag before this call
    // returns.
    xSemaphoreGiveRecursive(mutex);
    CHECK(has_it);
    vSemaphoreDelete(mutex);
}

// FreeRTOS goes on counting a deleted mutex against its holder, which then
// never drops an inherited priority again; the host RTOS forgets it.
TEST_CASE("deleting a mutex that is held leaves no trace in its holder" * doctest::skip(ON_FREERTOS)) {
    TaskSet tasks;
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    SemaphoreHandle_t other = xSemaphoreCreateMutex();
    xSemaphoreTake(mutex, 0);
    // A second mutex held across the deletion shows whether the holder's remaining ownership
    // survives it.
    xSemaphoreTake(other, 0);
    vSemaphoreDelete(mutex);
    // The runner still holds "other" and can give it.
    CHECK_EQ(xSemaphoreGive(other), pdPASS);
    vSemaphoreDelete(other);
}
