// Task creation, deletion and the task queries of task.h.
#include "clock.h"
#include "object_construction.h"
#include "scheduler.h"
#include "thread_pool.h"

#include <cstring>
#include <new>

using namespace host_rtos;

namespace {

Tcb* task_or_self(TaskHandle_t task) { return task != nullptr ? task : self(); }

} // namespace

namespace host_rtos {

BaseType_t start_task_in(void* record, StackType_t* stack, bool is_static, TaskFunction_t code, const char* name,
                         configSTACK_DEPTH_TYPE depth, void* parameters, UBaseType_t priority,
                         TaskHandle_t* created) {
    Tcb* task = new (record) Tcb {};
    if (name != nullptr) {
        strncpy(task->name, name, sizeof(task->name) - 1);
        task->name[sizeof(task->name) - 1] = '\0';
    }
    task->base_priority = priority;
    task->priority = priority;
    task->code = code;
    task->parameter = parameters;
    task->wake_time = portMAX_DELAY;
    task->stack = stack;
    task->stack_depth = depth;
    task->extension.is_static = is_static;

    // Not lock(): a caller deleted meanwhile ends in enter() below, once the
    // new task (and the memory given for it) is registered.
    lock_within_call();
    // The thread first, so that a task without one is never listed.
    if (!attach_worker(task)) {
        unlock();
        if (!is_static) {
            vPortFree(task);
            vPortFree(stack);
        }
        return errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY;
    }
    add_task(task);
    // The handle is known before the new task can run.
    if (created != nullptr) *created = task;
    unlock();
    // A new task of higher priority runs at once.
    enter();
    leave();
    return pdPASS;
}

} // namespace host_rtos

extern "C" BaseType_t xTaskCreate(TaskFunction_t pxTaskCode, const char* const pcName,
                                  const configSTACK_DEPTH_TYPE uxStackDepth, void* const pvParameters,
                                  UBaseType_t uxPriority, TaskHandle_t* const pxCreatedTask) {
    configASSERT(pxTaskCode != nullptr);
    configASSERT(uxPriority < configMAX_PRIORITIES);
    end_if_deleted();  // before anything is allocated
    auto* stack = static_cast<StackType_t*>(pvPortMalloc(static_cast<size_t>(uxStackDepth) * sizeof(StackType_t)));
    if (stack == nullptr && uxStackDepth != 0) return errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY;
    void* memory = pvPortMalloc(sizeof(Tcb));
    if (memory == nullptr) {
        vPortFree(stack);
        return errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY;
    }
    return start_task_in(memory, stack, false, pxTaskCode, pcName, uxStackDepth, pvParameters, uxPriority,
                         pxCreatedTask);
}

extern "C" void vTaskDelete(TaskHandle_t xTaskToDelete) {
    Tcb* me = enter();
    Tcb* task = xTaskToDelete != nullptr ? xTaskToDelete : me;
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    delete_task(task);
    leave();
}

extern "C" void vTaskDelay(const TickType_t xTicksToDelay) {
    enter();
    if (xTicksToDelay == 0) {
        yield_to_equals();
    } else {
        block(nullptr, deadline_after(xTicksToDelay), WaitKind::Delay, nullptr);
    }
    leave();
}

extern "C" BaseType_t xTaskDelayUntil(TickType_t* const pxPreviousWakeTime, const TickType_t xTimeIncrement) {
    configASSERT(pxPreviousWakeTime != nullptr);
    configASSERT(xTimeIncrement > 0);
    enter();
    const TickType_t wake_time = *pxPreviousWakeTime + xTimeIncrement;
    const bool is_delayed = wake_time > clock_now();
    *pxPreviousWakeTime = wake_time;
    if (is_delayed) {
        block(nullptr, wake_time, WaitKind::Delay, nullptr);
    } else {
        yield_to_equals();
    }
    leave();
    return is_delayed ? pdTRUE : pdFALSE;
}

extern "C" UBaseType_t uxTaskPriorityGet(const TaskHandle_t xTask) {
    Tcb* me = enter();
    const Tcb* task = xTask != nullptr ? xTask : me;
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    // The priority in use, the inherited one while a mutex holder inherits.
    const UBaseType_t priority = task->priority;
    leave();
    return priority;
}

namespace {

// No task switch from a FromISR form, not even on entry.
UBaseType_t priority_from_isr(TaskHandle_t xTask, bool is_base) {
    lock();
    const Tcb* task = task_or_self(xTask);
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    const UBaseType_t priority = is_base ? task->base_priority : task->priority;
    unlock();
    return priority;
}

} // namespace

// The priority in use, as uxTaskPriorityGet (FreeRTOS answers the same).
extern "C" UBaseType_t uxTaskPriorityGetFromISR(const TaskHandle_t xTask) { return priority_from_isr(xTask, false); }

extern "C" UBaseType_t uxTaskBasePriorityGet(const TaskHandle_t xTask) {
    Tcb* me = enter();
    const Tcb* task = xTask != nullptr ? xTask : me;
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    const UBaseType_t priority = task->base_priority;
    leave();
    return priority;
}

extern "C" UBaseType_t uxTaskBasePriorityGetFromISR(const TaskHandle_t xTask) { return priority_from_isr(xTask, true); }

extern "C" void vTaskPrioritySet(TaskHandle_t xTask, UBaseType_t uxNewPriority) {
    configASSERT(uxNewPriority < configMAX_PRIORITIES);
    Tcb* me = enter();
    Tcb* task = xTask != nullptr ? xTask : me;
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    if (task->state != TaskRunState::Deleted && task->base_priority != uxNewPriority) {
        const bool is_lowering_self = task == me && uxNewPriority < task->base_priority;
        const bool is_inheriting = task->priority != task->base_priority;
        task->base_priority = uxNewPriority;
        // An inherited priority stays in use unless the new one is higher.
        const UBaseType_t priority = !is_inheriting || uxNewPriority > task->priority ? uxNewPriority : task->priority;
        // The task goes last in the round of its (new) priority.
        if (priority != task->priority) {
            set_effective_priority(task, priority);
        } else {
            requeue_ready(task);
        }
        // Lowering its own priority, the caller yields to every task now
        // ready at or above it, round robin.
        if (is_lowering_self) {
            reschedule();
        } else {
            preempt_if_needed();
        }
    }
    leave();
}

extern "C" void vTaskSuspend(TaskHandle_t xTaskToSuspend) {
    Tcb* me = enter();
    Tcb* task = xTaskToSuspend != nullptr ? xTaskToSuspend : me;
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    if (task == me && scheduler_running()) {
        block(nullptr, portMAX_DELAY, WaitKind::Suspend, nullptr);
    } else {
        suspend_task(task);
    }
    leave();
}

extern "C" void vTaskResume(TaskHandle_t xTaskToResume) {
    configASSERT(xTaskToResume != nullptr);
    Tcb* me = enter();
    if (xTaskToResume != me && xTaskToResume->state == TaskRunState::Suspended) {
        wake(xTaskToResume, WakeReason::None);
        preempt_if_needed();
    }
    leave();
}

extern "C" BaseType_t xTaskResumeFromISR(TaskHandle_t xTaskToResume) {
    configASSERT(xTaskToResume != nullptr);
    // No task switch from a FromISR form, not even on entry.
    lock();
    Tcb* me = self();
    BaseType_t should_yield = pdFALSE;
    if (xTaskToResume != me && xTaskToResume->state == TaskRunState::Suspended) {
        wake(xTaskToResume, WakeReason::None);
        const Tcb* current = current_task();
        should_yield = current != nullptr && xTaskToResume->priority > current->priority ? pdTRUE : pdFALSE;
    }
    unlock();
    return should_yield;
}

extern "C" eTaskState eTaskGetState(TaskHandle_t xTask) {
    configASSERT(xTask != nullptr);
    enter();
    eTaskState result = eInvalid;
    switch (xTask->state) {
        case TaskRunState::Running: result = eRunning; break;
        case TaskRunState::Ready: result = eReady; break;
        case TaskRunState::Blocked: result = eBlocked; break;
        case TaskRunState::Suspended: result = eSuspended; break;
        case TaskRunState::Deleted: result = eDeleted; break;
    }
    leave();
    return result;
}

extern "C" TaskHandle_t xTaskGetCurrentTaskHandle(void) {
    end_if_deleted();
    return self();
}

// Names never change after creation, so no lock is needed; this keeps the
// call usable from the assertion hook and from a forked child.
extern "C" char* pcTaskGetName(TaskHandle_t xTaskToQuery) {
    end_if_deleted();
    Tcb* task = task_or_self(xTaskToQuery);
    return task != nullptr ? task->name : nullptr;
}

extern "C" TaskHandle_t xTaskGetHandle(const char* pcNameToQuery) {
    configASSERT(pcNameToQuery != nullptr);
    enter();
    TaskHandle_t found = nullptr;
    const auto& tasks = all_tasks();
    for (Tcb* task = tasks.head; task != nullptr && found == nullptr; task = IntrusiveList<Tcb, &Tcb::all_link>::next(task)) {
        if (task->state != TaskRunState::Deleted && strncmp(task->name, pcNameToQuery, sizeof(task->name) - 1) == 0) {
            found = task;
        }
    }
    leave();
    return found;
}

extern "C" UBaseType_t uxTaskGetNumberOfTasks(void) {
    enter();
    const UBaseType_t count = task_count();
    leave();
    return count;
}

namespace host_rtos {

UBaseType_t free_stack_words(const Tcb* task) {
    // Free words: the depth less what the thread stack has been seen to use,
    // kept between 1 and depth - 1 for a live task.
    UBaseType_t depth = task->stack_depth;
    UBaseType_t used_words = (task->stack_top - task->stack_lowest) / sizeof(StackType_t);
    UBaseType_t free_words = used_words < depth ? depth - used_words : 0;
    if (free_words >= depth) free_words = depth > 1 ? depth - 1 : depth;
    if (free_words == 0 && depth > 0) free_words = 1;
    return free_words;
}

} // namespace host_rtos

extern "C" UBaseType_t uxTaskGetStackHighWaterMark(TaskHandle_t xTask) {
    Tcb* me = enter();
    const Tcb* task = xTask != nullptr ? xTask : me;
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    const UBaseType_t free_words = free_stack_words(task);
    leave();
    return free_words;
}

extern "C" configSTACK_DEPTH_TYPE uxTaskGetStackHighWaterMark2(TaskHandle_t xTask) {
    return static_cast<configSTACK_DEPTH_TYPE>(uxTaskGetStackHighWaterMark(xTask));
}

// An index out of range is ignored (and reads as NULL), as on FreeRTOS.
extern "C" void vTaskSetThreadLocalStoragePointer(TaskHandle_t xTaskToSet, BaseType_t xIndex, void* pvValue) {
    if (xIndex < 0 || xIndex >= configNUM_THREAD_LOCAL_STORAGE_POINTERS) return;
    lock();
    Tcb* task = task_or_self(xTaskToSet);
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    task->tls[xIndex] = pvValue;
    unlock();
}

extern "C" void* pvTaskGetThreadLocalStoragePointer(TaskHandle_t xTaskToQuery, BaseType_t xIndex) {
    if (xIndex < 0 || xIndex >= configNUM_THREAD_LOCAL_STORAGE_POINTERS) return nullptr;
    lock();
    Tcb* task = task_or_self(xTaskToQuery);
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    void* value = task->tls[xIndex];
    unlock();
    return value;
}
