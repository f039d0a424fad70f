/*
 * Ending a task's wait early, and timeouts kept across several waits (FreeRTOS
 * xTaskAbortDelay, vTaskSetTimeOutState, xTaskCheckForTimeOut). Included
 * through task.h.
 */
#ifndef HOST_RTOS_TASK_TIMEOUT_H
#define HOST_RTOS_TASK_TIMEOUT_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Ends the wait of a blocked task (eBlocked: delayed, or waiting with or
 * without a timeout for an object or a notification) as if its timeout had
 * passed; the call it waited in returns its timeout result. A task of higher
 * priority runs before this returns. Returns pdPASS, or pdFAIL when the task
 * was not blocked (a task delayed for ever is blocked too).
 */
BaseType_t xTaskAbortDelay(TaskHandle_t xTask);

/* The start of a timeout; ticks never wrap, so xOverflowCount serves to see aborted waits. */
typedef struct xTIME_OUT {
    BaseType_t xOverflowCount;
    TickType_t xTimeOnEntering;
} TimeOut_t;

/* Records the present as the start of a timeout. */
void vTaskSetTimeOutState(TimeOut_t* const pxTimeOut);
void vTaskInternalSetTimeOutState(TimeOut_t* const pxTimeOut);

/*
 * pdTRUE when *pxTicksToWait have passed since *pxTimeOut was set, or the
 * calling task's wait for event group bits was aborted since then
 * (*pxTicksToWait becomes 0). As on FreeRTOS, other aborted waits are not
 * remembered: queue and semaphore calls consume the abort themselves, and
 * delays, notifications and stream buffers never record one.
 * Else pdFALSE, and *pxTicksToWait becomes the ticks that remain while
 * *pxTimeOut is set anew. portMAX_DELAY never times out.
 */
BaseType_t xTaskCheckForTimeOut(TimeOut_t* const pxTimeOut, TickType_t* const pxTicksToWait);

#ifdef __cplusplus
}
#endif

#endif
