// Deleting a task from another task, as on FreeRTOS: before vTaskDelete
// returns the task is off every list and its memory is back in the heap;
// only a task that deletes itself waits for the idle task.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <semphr.h>

#include <string>
#include <vector>

using namespace host_rtos_test;

namespace {

constexpr UBaseType_t ABOVE_ALL_PRIORITY = configMAX_PRIORITIES - 2;

enum class Victim { NeverRan, Delayed, WaitsOnSemaphore, Suspended };

const char* victim_name(Victim victim) {
    switch (victim) {
        case Victim::NeverRan: return "never ran";
        case Victim::Delayed: return "delayed";
        case Victim::WaitsOnSemaphore: return "waits on a semaphore";
        case Victim::Suspended: return "suspended";
    }
    return "?";
}

SemaphoreHandle_t never_given;

void victim_code(void* parameter) {
    switch (static_cast<Victim>(reinterpret_cast<intptr_t>(parameter))) {
        case Victim::NeverRan: break;
        case Victim::Delayed: vTaskDelay(portMAX_DELAY - 1); break;
        case Victim::WaitsOnSemaphore: xSemaphoreTake(never_given, portMAX_DELAY); break;
        case Victim::Suspended: vTaskSuspend(nullptr); break;
    }
    vTaskDelete(nullptr);
}

// Creates a victim in the given state: one that never ran is below the
// caller, the others run inside their creation and wait.
TaskHandle_t create_victim(Victim victim) {
    const UBaseType_t priority = victim == Victim::NeverRan ? uxTaskPriorityGet(nullptr) - 1
                                                            : uxTaskPriorityGet(nullptr) + 1;
    TaskHandle_t task = nullptr;
    if (xTaskCreate(victim_code, "victim", configMINIMAL_STACK_SIZE, reinterpret_cast<void*>(static_cast<intptr_t>(victim)),
                    priority, &task) != pdPASS) {
        return nullptr;
    }
    return task;
}

bool is_listed(TaskHandle_t task) {
    std::vector<TaskStatus_t> table(uxTaskGetNumberOfTasks() + 2);
    table.resize(uxTaskGetSystemState(table.data(), static_cast<UBaseType_t>(table.size()), nullptr));
    for (const TaskStatus_t& status : table) {
        if (status.xHandle == task) return true;
    }
    return false;
}

constexpr Victim VICTIMS[] = {Victim::NeverRan, Victim::Delayed, Victim::WaitsOnSemaphore, Victim::Suspended};

} // namespace

TEST_CASE("a task deleted by another task is unlisted and its memory returned before vTaskDelete returns") {
    never_given = xSemaphoreCreateBinary();
    // Above every other task, so that the idle task cannot run meanwhile.
    vTaskPrioritySet(nullptr, ABOVE_ALL_PRIORITY - 1);
    for (Victim victim : VICTIMS) {
        const std::string victim_text = victim_name(victim);
        CAPTURE(victim_text);
        const UBaseType_t count_before = uxTaskGetNumberOfTasks();
        const size_t free_before = xPortGetFreeHeapSize();
        TaskHandle_t task = create_victim(victim);
        REQUIRE(task != nullptr);
        CHECK_EQ(uxTaskGetNumberOfTasks(), count_before + 1);
        CHECK(is_listed(task));
        vTaskDelete(task);
        CHECK_EQ(uxTaskGetNumberOfTasks(), count_before);
        CHECK_FALSE(is_listed(task));
        CHECK_EQ(xPortGetFreeHeapSize(), free_before);
    }
    vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
    vSemaphoreDelete(never_given);
}

TEST_CASE("a task above the idle task creates and deletes 500 helpers without running out of heap") {
    never_given = xSemaphoreCreateBinary();
    vTaskPrioritySet(nullptr, ABOVE_ALL_PRIORITY - 1);
    for (Victim victim : {Victim::NeverRan, Victim::WaitsOnSemaphore}) {
        const std::string victim_text = victim_name(victim);
        CAPTURE(victim_text);
        const size_t free_before = xPortGetFreeHeapSize();
        int done = 0;
        for (int round = 0; round < 500; round++) {
            TaskHandle_t task = create_victim(victim);
            if (task == nullptr) break;
            vTaskDelete(task);
            done++;
        }
        CHECK_EQ(done, 500);
        CHECK_EQ(xPortGetFreeHeapSize(), free_before);
    }
    vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
    vSemaphoreDelete(never_given);
}

TEST_CASE("a task that deletes itself is counted and keeps its memory until the idle task runs") {
    const UBaseType_t count_before = uxTaskGetNumberOfTasks();
    const size_t free_before = xPortGetFreeHeapSize();
    TaskHandle_t task = nullptr;
    // Above the runner: it runs and ends inside its creation.
    REQUIRE_EQ(xTaskCreate(victim_code, "victim", configMINIMAL_STACK_SIZE,
                           reinterpret_cast<void*>(static_cast<intptr_t>(Victim::NeverRan)), RUNNER_PRIORITY + 2, &task),
               pdPASS);
    CHECK_EQ(uxTaskGetNumberOfTasks(), count_before + 1);
    CHECK_EQ(eTaskGetState(task), eDeleted);
    CHECK_LT(xPortGetFreeHeapSize(), free_before);
    let_idle_run();
    // On FreeRTOS's real clock the one-tick delay may end before the idle
    // task got its turn; the host RTOS's virtual clock gives it one always.
    for (int retry = 0; ON_FREERTOS && retry < 20 && uxTaskGetNumberOfTasks() != count_before; retry++) {
        let_idle_run();
    }
    CHECK_EQ(uxTaskGetNumberOfTasks(), count_before);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}
