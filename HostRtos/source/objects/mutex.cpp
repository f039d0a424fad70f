// Semaphore takes, mutexes and priority inheritance.
//
// Inheritance follows FreeRTOS's rules. A task that starts waiting for a
// mutex raises the holder's effective priority to its own when that is
// higher. Only the holder is raised: a holder that itself waits for a
// mutex does not pass the raise on to that mutex's holder. The holder keeps
// the raised priority until it holds no mutex at all. When a waiter gives up (timeout, deletion, suspension) and
// the holder holds that one mutex alone, the holder drops to the highest
// priority still waiting for it, or to its base priority.
#include "queue_object.h"

namespace host_rtos {

namespace {

void add_held(Tcb* task, QueueDefinition* mutex) {
    mutex->next_held = static_cast<QueueDefinition*>(task->held_mutexes);
    task->held_mutexes = mutex;
}

void remove_held(Tcb* task, QueueDefinition* mutex) {
    auto** link = reinterpret_cast<QueueDefinition**>(&task->held_mutexes);
    while (*link != nullptr && *link != mutex) link = &(*link)->next_held;
    if (*link == mutex) *link = mutex->next_held;
    mutex->next_held = nullptr;
}

void inherit(Tcb* holder, UBaseType_t priority) {
    if (holder->priority < priority) set_effective_priority(holder, priority);
}

UBaseType_t highest_waiting_priority(const QueueDefinition* mutex) {
    const Tcb* waiter = first_waiter(mutex->receivers);
    return waiter != nullptr ? waiter->priority : 0;
}

// Returns true when the holder's priority went back to its base.
bool disinherit_when_free(Tcb* holder) {
    if (holder->held_mutexes != nullptr || holder->priority == holder->base_priority) return false;
    set_effective_priority(holder, holder->base_priority);
    return true;
}

} // namespace

void mutex_waiter_added(void* mutex) {
    auto* queue = static_cast<QueueDefinition*>(mutex);
    if (queue->holder != nullptr) inherit(queue->holder, highest_waiting_priority(queue));
}

void mutex_waiter_left(void* mutex) {
    auto* queue = static_cast<QueueDefinition*>(mutex);
    Tcb* holder = queue->holder;
    if (holder == nullptr) return;
    // A holder of several mutexes keeps its priority until it gives them all.
    if (holder->held_mutexes != queue || queue->next_held != nullptr) return;
    UBaseType_t priority = highest_waiting_priority(queue);
    if (priority < holder->base_priority) priority = holder->base_priority;
    if (priority != holder->priority) set_effective_priority(holder, priority);
}

void orphan_held_mutexes(Tcb* task) {
    auto* mutex = static_cast<QueueDefinition*>(task->held_mutexes);
    while (mutex != nullptr) {
        QueueDefinition* next = mutex->next_held;
        mutex->holder = nullptr;
        mutex->next_held = nullptr;
        mutex = next;
    }
    task->held_mutexes = nullptr;
}

void forget_mutex(QueueDefinition* queue) {
    if (queue->holder == nullptr) return;
    Tcb* holder = queue->holder;
    remove_held(holder, queue);
    queue->holder = nullptr;
    disinherit_when_free(holder);
}

BaseType_t take_semaphore(QueueDefinition* queue, Tcb* me, TickType_t ticks) {
    TickType_t deadline = 0;
    bool has_deadline = false;
    for (;;) {
        if (queue->count > 0) {
            queue->count--;
            if (is_mutex(queue)) {
                queue->holder = me;
                queue->recursion = 1;
                if (me != nullptr) {
                    add_held(me, queue);
                    // Tasks still waiting now lend their priority to the new holder.
                    inherit(me, highest_waiting_priority(queue));
                }
            } else {
                wake_first(queue->senders, WakeReason::Event);
                preempt_if_needed();
            }
            return pdPASS;
        }
        if (ticks == 0) return pdFAIL;
        if (!has_deadline) {
            deadline = deadline_after(ticks);
            has_deadline = true;
        }
        const WaitKind kind = is_mutex(queue) ? WaitKind::Mutex : WaitKind::QueueReceive;
        const WakeReason reason = block(&queue->receivers, deadline, kind, queue);
        if (reason == WakeReason::ObjectDeleted) return pdFAIL;
        // A waiter that timed out has already given its priority back (mutex_waiter_left).
        if (reason == WakeReason::Timeout) return pdFAIL;
    }
}

BaseType_t give_mutex(QueueDefinition* queue, Tcb* me, bool may_preempt) {
    if (queue->count != 0) return pdFAIL;  // not taken
    // Only the holder may give a mutex back.
    HOST_RTOS_ASSERT_LOCKED(queue->holder == me);
    queue->count = 1;
    queue->recursion = 0;
    queue->holder = nullptr;
    bool is_disinherited = false;
    if (me != nullptr) {
        remove_held(me, queue);
        is_disinherited = disinherit_when_free(me);
    }
    announce_item(queue, true);
    if (may_preempt) {
        // Back at its base priority, the holder yields as on FreeRTOS: last
        // in the round of its priority.
        if (is_disinherited) {
            reschedule();
        } else {
            preempt_if_needed();
        }
    }
    return pdPASS;
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" QueueHandle_t xQueueCreateMutex(const uint8_t ucQueueType) {
    configASSERT(ucQueueType == queueQUEUE_TYPE_MUTEX || ucQueueType == queueQUEUE_TYPE_RECURSIVE_MUTEX);
    end_if_deleted();  // before anything is allocated
    QueueDefinition* queue = create_queue(1, 0, ucQueueType);
    if (queue != nullptr) queue->count = 1;
    return queue;
}

extern "C" QueueHandle_t xQueueCreateCountingSemaphore(const UBaseType_t uxMaxCount, const UBaseType_t uxInitialCount) {
    configASSERT(uxMaxCount != 0);
    configASSERT(uxInitialCount <= uxMaxCount);
    end_if_deleted();  // before anything is allocated
    QueueDefinition* queue = create_queue(uxMaxCount, 0, queueQUEUE_TYPE_COUNTING_SEMAPHORE);
    if (queue != nullptr) queue->count = uxInitialCount;
    return queue;
}

extern "C" BaseType_t xQueueSemaphoreTake(QueueHandle_t xQueue, TickType_t xTicksToWait) {
    configASSERT(xQueue != nullptr);
    configASSERT(xQueue->item_size == 0);
    Tcb* me = enter();
    const BaseType_t result = take_semaphore(xQueue, me, xTicksToWait);
    leave();
    return result;
}

extern "C" BaseType_t xQueueTakeMutexRecursive(QueueHandle_t xMutex, TickType_t xTicksToWait) {
    configASSERT(xMutex != nullptr);
    Tcb* me = enter();
    BaseType_t result = pdPASS;
    if (xMutex->count == 0 && xMutex->holder == me) {
        xMutex->recursion++;
    } else {
        result = take_semaphore(xMutex, me, xTicksToWait);
    }
    leave();
    return result;
}

extern "C" BaseType_t xQueueGiveMutexRecursive(QueueHandle_t xMutex) {
    configASSERT(xMutex != nullptr);
    Tcb* me = enter();
    BaseType_t result = pdFAIL;
    if (xMutex->count == 0 && xMutex->holder == me) {
        result = pdPASS;
        if (--xMutex->recursion == 0) give_mutex(xMutex, me, true);
    }
    leave();
    return result;
}

extern "C" TaskHandle_t xQueueGetMutexHolder(QueueHandle_t xSemaphore) {
    configASSERT(xSemaphore != nullptr);
    enter();
    TaskHandle_t holder = is_mutex(xSemaphore) && xSemaphore->count == 0 ? xSemaphore->holder : nullptr;
    leave();
    return holder;
}

extern "C" TaskHandle_t xQueueGetMutexHolderFromISR(QueueHandle_t xSemaphore) {
    configASSERT(xSemaphore != nullptr);
    // No task switch from a FromISR form, not even on entry.
    lock();
    TaskHandle_t holder = is_mutex(xSemaphore) && xSemaphore->count == 0 ? xSemaphore->holder : nullptr;
    unlock();
    return holder;
}
