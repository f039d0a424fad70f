/*
 * Direct to task notifications of the host RTOS (FreeRTOS task notification
 * API). Included through task.h.
 *
 * Each task has configTASK_NOTIFICATION_ARRAY_ENTRIES notifications, each a
 * 32-bit value and a state: pending or not. Sending one makes it pending and
 * updates its value; a task waiting on that index (and only that index) is
 * readied, and runs inside the call when its priority is higher. The forms
 * without "Indexed" work on index 0. Indexes at or above the number of
 * entries fail the assertion, as does a NULL task to notify.
 * A task suspended while it waits for a notification stops waiting: once
 * resumed, its wait returns, with what arrived meanwhile (as on FreeRTOS).
 * The waits of queues, stream buffers and the other objects leave a task's
 * notifications alone.
 */
#ifndef HOST_RTOS_TASK_NOTIFY_H
#define HOST_RTOS_TASK_NOTIFY_H

#ifdef __cplusplus
extern "C" {
#endif

#define tskDEFAULT_INDEX_TO_NOTIFY 0

/* How a notification changes the value it is sent to. */
typedef enum {
    eNoAction = 0,             /* the value stays */
    eSetBits,                  /* value |= ulValue */
    eIncrement,                /* value += 1; ulValue is unused */
    eSetValueWithOverwrite,    /* value = ulValue */
    eSetValueWithoutOverwrite  /* value = ulValue unless a notification is pending: then pdFAIL */
} eNotifyAction;

/*
 * Sends a notification. *pulPreviousNotificationValue (when not NULL)
 * receives the value before the action. Returns pdPASS, or pdFAIL for
 * eSetValueWithoutOverwrite on a pending notification (the value then stays).
 */
BaseType_t xTaskGenericNotify(TaskHandle_t xTaskToNotify, UBaseType_t uxIndexToNotify, uint32_t ulValue,
                              eNotifyAction eAction, uint32_t* pulPreviousNotificationValue);
/*
 * As xTaskGenericNotify, never switching tasks: *pxHigherPriorityTaskWoken
 * (when not NULL) is set to pdTRUE when the readied task outranks the running
 * one, which then runs at portYIELD_FROM_ISR or the running task's next RTOS
 * call. Callable from any thread, task or not.
 */
BaseType_t xTaskGenericNotifyFromISR(TaskHandle_t xTaskToNotify, UBaseType_t uxIndexToNotify, uint32_t ulValue,
                                     eNotifyAction eAction, uint32_t* pulPreviousNotificationValue,
                                     BaseType_t* pxHigherPriorityTaskWoken);
/* xTaskNotifyGive from an interrupt: increments the value, with the woken answer of xTaskGenericNotifyFromISR. */
void vTaskGenericNotifyGiveFromISR(TaskHandle_t xTaskToNotify, UBaseType_t uxIndexToNotify,
                                   BaseType_t* pxHigherPriorityTaskWoken);

/*
 * Waits up to xTicksToWait for a notification of the calling task at
 * uxIndexToWaitOn. When none is pending, ulBitsToClearOnEntry are cleared
 * from the value before waiting. *pulNotificationValue (when not NULL)
 * receives the value as the wait ends, before ulBitsToClearOnExit are cleared
 * (which happens only when a notification came). The notification is no
 * longer pending afterwards. Returns pdTRUE when one came, else pdFALSE.
 * Only a task may call it.
 */
BaseType_t xTaskGenericNotifyWait(UBaseType_t uxIndexToWaitOn, uint32_t ulBitsToClearOnEntry,
                                  uint32_t ulBitsToClearOnExit, uint32_t* pulNotificationValue,
                                  TickType_t xTicksToWait);

/*
 * The notification as a counting semaphore: waits up to xTicksToWait while
 * the value is 0, then decrements it (or clears it, with xClearCountOnExit).
 * Returns the value before that, 0 on timeout. Only a task may call it.
 */
uint32_t ulTaskGenericNotifyTake(UBaseType_t uxIndexToWaitOn, BaseType_t xClearCountOnExit, TickType_t xTicksToWait);

/* Makes a pending notification of a task (NULL: the caller) not pending. pdPASS when it was pending, else pdFAIL. */
BaseType_t xTaskGenericNotifyStateClear(TaskHandle_t xTask, UBaseType_t uxIndexToClear);
/* Clears bits of a notification value of a task (NULL: the caller); returns the value before. */
uint32_t ulTaskGenericNotifyValueClear(TaskHandle_t xTask, UBaseType_t uxIndexToClear, uint32_t ulBitsToClear);

#define xTaskNotify(xTaskToNotify, ulValue, eAction) \
    xTaskGenericNotify((xTaskToNotify), (tskDEFAULT_INDEX_TO_NOTIFY), (ulValue), (eAction), NULL)
#define xTaskNotifyIndexed(xTaskToNotify, uxIndexToNotify, ulValue, eAction) \
    xTaskGenericNotify((xTaskToNotify), (uxIndexToNotify), (ulValue), (eAction), NULL)
#define xTaskNotifyAndQuery(xTaskToNotify, ulValue, eAction, pulPreviousNotifyValue) \
    xTaskGenericNotify((xTaskToNotify), (tskDEFAULT_INDEX_TO_NOTIFY), (ulValue), (eAction), (pulPreviousNotifyValue))
#define xTaskNotifyAndQueryIndexed(xTaskToNotify, uxIndexToNotify, ulValue, eAction, pulPreviousNotifyValue) \
    xTaskGenericNotify((xTaskToNotify), (uxIndexToNotify), (ulValue), (eAction), (pulPreviousNotifyValue))
#define xTaskNotifyGive(xTaskToNotify) \
    xTaskGenericNotify((xTaskToNotify), (tskDEFAULT_INDEX_TO_NOTIFY), (0), eIncrement, NULL)
#define xTaskNotifyGiveIndexed(xTaskToNotify, uxIndexToNotify) \
    xTaskGenericNotify((xTaskToNotify), (uxIndexToNotify), (0), eIncrement, NULL)

#define xTaskNotifyFromISR(xTaskToNotify, ulValue, eAction, pxHigherPriorityTaskWoken)                  \
    xTaskGenericNotifyFromISR((xTaskToNotify), (tskDEFAULT_INDEX_TO_NOTIFY), (ulValue), (eAction), NULL, \
                              (pxHigherPriorityTaskWoken))
#define xTaskNotifyIndexedFromISR(xTaskToNotify, uxIndexToNotify, ulValue, eAction, pxHigherPriorityTaskWoken) \
    xTaskGenericNotifyFromISR((xTaskToNotify), (uxIndexToNotify), (ulValue), (eAction), NULL,                 \
                              (pxHigherPriorityTaskWoken))
#define xTaskNotifyAndQueryFromISR(xTaskToNotify, ulValue, eAction, pulPreviousNotificationValue,            \
                                   pxHigherPriorityTaskWoken)                                               \
    xTaskGenericNotifyFromISR((xTaskToNotify), (tskDEFAULT_INDEX_TO_NOTIFY), (ulValue), (eAction),          \
                              (pulPreviousNotificationValue), (pxHigherPriorityTaskWoken))
#define xTaskNotifyAndQueryIndexedFromISR(xTaskToNotify, uxIndexToNotify, ulValue, eAction,                  \
                                          pulPreviousNotificationValue, pxHigherPriorityTaskWoken)          \
    xTaskGenericNotifyFromISR((xTaskToNotify), (uxIndexToNotify), (ulValue), (eAction),                     \
                              (pulPreviousNotificationValue), (pxHigherPriorityTaskWoken))
#define vTaskNotifyGiveFromISR(xTaskToNotify, pxHigherPriorityTaskWoken) \
    vTaskGenericNotifyGiveFromISR((xTaskToNotify), (tskDEFAULT_INDEX_TO_NOTIFY), (pxHigherPriorityTaskWoken))
#define vTaskNotifyGiveIndexedFromISR(xTaskToNotify, uxIndexToNotify, pxHigherPriorityTaskWoken) \
    vTaskGenericNotifyGiveFromISR((xTaskToNotify), (uxIndexToNotify), (pxHigherPriorityTaskWoken))

#define xTaskNotifyWait(ulBitsToClearOnEntry, ulBitsToClearOnExit, pulNotificationValue, xTicksToWait)      \
    xTaskGenericNotifyWait(tskDEFAULT_INDEX_TO_NOTIFY, (ulBitsToClearOnEntry), (ulBitsToClearOnExit),       \
                           (pulNotificationValue), (xTicksToWait))
#define xTaskNotifyWaitIndexed(uxIndexToWaitOn, ulBitsToClearOnEntry, ulBitsToClearOnExit, pulNotificationValue, \
                               xTicksToWait)                                                                     \
    xTaskGenericNotifyWait((uxIndexToWaitOn), (ulBitsToClearOnEntry), (ulBitsToClearOnExit),                     \
                           (pulNotificationValue), (xTicksToWait))
#define ulTaskNotifyTake(xClearCountOnExit, xTicksToWait) \
    ulTaskGenericNotifyTake((tskDEFAULT_INDEX_TO_NOTIFY), (xClearCountOnExit), (xTicksToWait))
#define ulTaskNotifyTakeIndexed(uxIndexToWaitOn, xClearCountOnExit, xTicksToWait) \
    ulTaskGenericNotifyTake((uxIndexToWaitOn), (xClearCountOnExit), (xTicksToWait))

#define xTaskNotifyStateClear(xTask) xTaskGenericNotifyStateClear((xTask), (tskDEFAULT_INDEX_TO_NOTIFY))
#define xTaskNotifyStateClearIndexed(xTask, uxIndexToClear) xTaskGenericNotifyStateClear((xTask), (uxIndexToClear))
#define ulTaskNotifyValueClear(xTask, ulBitsToClear) \
    ulTaskGenericNotifyValueClear((xTask), (tskDEFAULT_INDEX_TO_NOTIFY), (ulBitsToClear))
#define ulTaskNotifyValueClearIndexed(xTask, uxIndexToClear, ulBitsToClear) \
    ulTaskGenericNotifyValueClear((xTask), (uxIndexToClear), (ulBitsToClear))

#ifdef __cplusplus
}
#endif

#endif
