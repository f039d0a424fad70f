// Direct to task notifications: a value and a pending flag per index in each
// task record. A task waits for one by blocking on a list of its own kind, so
// that it counts as blocked (not suspended) even without a timeout; the
// notifier readies it directly.
#include "scheduler.h"

using namespace host_rtos;

namespace {

// Every task waiting for a notification, whatever the index.
constinit WaitList notification_waiters {};

Tcb* task_or_self(TaskHandle_t task) { return task != nullptr ? task : self(); }

bool is_waiting_on(const Tcb* task, UBaseType_t index) {
    return task->state == TaskRunState::Blocked && task->wait_kind == WaitKind::Notification &&
           task->extension.notify_wait_index == index;
}

// Applies a notification (lock held). Returns pdFAIL only when a value would
// overwrite a pending one; *woken is the task readied, or null.
BaseType_t notify(Tcb* task, UBaseType_t index, uint32_t value, eNotifyAction action, uint32_t* previous,
                  Tcb** woken) {
    TaskExtension& extension = task->extension;
    if (previous != nullptr) *previous = extension.notify_value[index];
    const NotifyState state_before = extension.notify_state[index];
    extension.notify_state[index] = NotifyState::Received;
    BaseType_t result = pdPASS;
    switch (action) {
        case eNoAction: break;
        case eSetBits: extension.notify_value[index] |= value; break;
        case eIncrement: extension.notify_value[index]++; break;
        case eSetValueWithOverwrite: extension.notify_value[index] = value; break;
        case eSetValueWithoutOverwrite:
            if (state_before != NotifyState::Received) {
                extension.notify_value[index] = value;
            } else {
                result = pdFAIL;
            }
            break;
        default: HOST_RTOS_ASSERT_LOCKED(false);
    }
    *woken = nullptr;
    // A task suspended in its wait is no longer waiting: it finds the
    // notification pending once resumed.
    if (state_before == NotifyState::Waiting && is_waiting_on(task, index)) {
        wake(task, WakeReason::Event);
        *woken = task;
    }
    return result;
}

// Blocks the calling task until a notification at index, the timeout, or an abort.
void wait_for_notification(Tcb* me, UBaseType_t index, TickType_t ticks) {
    me->extension.notify_state[index] = NotifyState::Waiting;
    if (ticks == 0) return;
    me->extension.notify_wait_index = index;
    block(&notification_waiters, deadline_after(ticks), WaitKind::Notification, nullptr);
}

void assert_index(UBaseType_t index) { configASSERT(index < configTASK_NOTIFICATION_ARRAY_ENTRIES); }

} // namespace

extern "C" BaseType_t xTaskGenericNotify(TaskHandle_t xTaskToNotify, UBaseType_t uxIndexToNotify, uint32_t ulValue,
                                         eNotifyAction eAction, uint32_t* pulPreviousNotificationValue) {
    configASSERT(xTaskToNotify != nullptr);
    assert_index(uxIndexToNotify);
    enter();
    Tcb* woken = nullptr;
    const BaseType_t result =
        notify(xTaskToNotify, uxIndexToNotify, ulValue, eAction, pulPreviousNotificationValue, &woken);
    if (woken != nullptr) preempt_if_needed();
    leave();
    return result;
}

extern "C" BaseType_t xTaskGenericNotifyFromISR(TaskHandle_t xTaskToNotify, UBaseType_t uxIndexToNotify,
                                                uint32_t ulValue, eNotifyAction eAction,
                                                uint32_t* pulPreviousNotificationValue,
                                                BaseType_t* pxHigherPriorityTaskWoken) {
    configASSERT(xTaskToNotify != nullptr);
    assert_index(uxIndexToNotify);
    // As in an interrupt handler, no task switch happens here, not even on entry.
    lock();
    Tcb* woken = nullptr;
    const BaseType_t result =
        notify(xTaskToNotify, uxIndexToNotify, ulValue, eAction, pulPreviousNotificationValue, &woken);
    if (woken != nullptr) {
        const Tcb* running = current_task();
        if (pxHigherPriorityTaskWoken != nullptr && running != nullptr && woken->priority > running->priority) {
            *pxHigherPriorityTaskWoken = pdTRUE;
        }
        // Lets an idle system see the readied task; never switches here.
        if (self() == nullptr) preempt_if_needed();
    }
    unlock();
    return result;
}

extern "C" void vTaskGenericNotifyGiveFromISR(TaskHandle_t xTaskToNotify, UBaseType_t uxIndexToNotify,
                                              BaseType_t* pxHigherPriorityTaskWoken) {
    xTaskGenericNotifyFromISR(xTaskToNotify, uxIndexToNotify, 0, eIncrement, nullptr, pxHigherPriorityTaskWoken);
}

extern "C" BaseType_t xTaskGenericNotifyWait(UBaseType_t uxIndexToWaitOn, uint32_t ulBitsToClearOnEntry,
                                             uint32_t ulBitsToClearOnExit, uint32_t* pulNotificationValue,
                                             TickType_t xTicksToWait) {
    assert_index(uxIndexToWaitOn);
    Tcb* me = enter();
    HOST_RTOS_ASSERT_LOCKED(me != nullptr);
    TaskExtension& extension = me->extension;
    if (extension.notify_state[uxIndexToWaitOn] != NotifyState::Received) {
        extension.notify_value[uxIndexToWaitOn] &= ~ulBitsToClearOnEntry;
        wait_for_notification(me, uxIndexToWaitOn, xTicksToWait);
    }
    if (pulNotificationValue != nullptr) *pulNotificationValue = extension.notify_value[uxIndexToWaitOn];
    BaseType_t result = pdFALSE;
    if (extension.notify_state[uxIndexToWaitOn] == NotifyState::Received) {
        extension.notify_value[uxIndexToWaitOn] &= ~ulBitsToClearOnExit;
        result = pdTRUE;
    }
    extension.notify_state[uxIndexToWaitOn] = NotifyState::NotWaiting;
    leave();
    return result;
}

extern "C" uint32_t ulTaskGenericNotifyTake(UBaseType_t uxIndexToWaitOn, BaseType_t xClearCountOnExit,
                                            TickType_t xTicksToWait) {
    assert_index(uxIndexToWaitOn);
    Tcb* me = enter();
    HOST_RTOS_ASSERT_LOCKED(me != nullptr);
    TaskExtension& extension = me->extension;
    if (extension.notify_value[uxIndexToWaitOn] == 0) wait_for_notification(me, uxIndexToWaitOn, xTicksToWait);
    const uint32_t value = extension.notify_value[uxIndexToWaitOn];
    if (value != 0) extension.notify_value[uxIndexToWaitOn] = xClearCountOnExit != pdFALSE ? 0 : value - 1;
    extension.notify_state[uxIndexToWaitOn] = NotifyState::NotWaiting;
    leave();
    return value;
}

extern "C" BaseType_t xTaskGenericNotifyStateClear(TaskHandle_t xTask, UBaseType_t uxIndexToClear) {
    assert_index(uxIndexToClear);
    enter();
    Tcb* task = task_or_self(xTask);
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    BaseType_t result = pdFAIL;
    if (task->extension.notify_state[uxIndexToClear] == NotifyState::Received) {
        task->extension.notify_state[uxIndexToClear] = NotifyState::NotWaiting;
        result = pdPASS;
    }
    leave();
    return result;
}

extern "C" uint32_t ulTaskGenericNotifyValueClear(TaskHandle_t xTask, UBaseType_t uxIndexToClear,
                                                  uint32_t ulBitsToClear) {
    assert_index(uxIndexToClear);
    enter();
    Tcb* task = task_or_self(xTask);
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    const uint32_t value = task->extension.notify_value[uxIndexToClear];
    task->extension.notify_value[uxIndexToClear] &= ~ulBitsToClear;
    leave();
    return value;
}
