// Waits ended early (xTaskAbortDelay) and timeouts that span several waits
// (vTaskSetTimeOutState, xTaskCheckForTimeOut).
//
// An aborted task is woken as if its time were up, so every blocking call
// returns its timeout result. An abort of a wait for event group bits also
// counts in the task's record (on FreeRTOS the abort marks a task on an event
// list, and queue and semaphore waits consume the mark themselves);
// a timeout state remembers the count, and a later check that sees it grown
// reports the timeout, so that a loop of waits around an aborted one ends too.
#include "clock.h"
#include "scheduler.h"

using namespace host_rtos;

extern "C" BaseType_t xTaskAbortDelay(TaskHandle_t xTask) {
    configASSERT(xTask != nullptr);
    enter();
    BaseType_t result = pdFAIL;
    if (xTask->state == TaskRunState::Blocked) {
        if (xTask->wait_kind == WaitKind::EventGroup) xTask->extension.abort_count++;
        wake(xTask, WakeReason::Timeout);
        preempt_if_needed();
        result = pdPASS;
    }
    leave();
    return result;
}

extern "C" void vTaskSetTimeOutState(TimeOut_t* const pxTimeOut) {
    configASSERT(pxTimeOut != nullptr);
    Tcb* me = enter();
    pxTimeOut->xOverflowCount = me != nullptr ? me->extension.abort_count : 0;
    pxTimeOut->xTimeOnEntering = clock_now();
    leave();
}

extern "C" void vTaskInternalSetTimeOutState(TimeOut_t* const pxTimeOut) { vTaskSetTimeOutState(pxTimeOut); }

extern "C" BaseType_t xTaskCheckForTimeOut(TimeOut_t* const pxTimeOut, TickType_t* const pxTicksToWait) {
    configASSERT(pxTimeOut != nullptr);
    configASSERT(pxTicksToWait != nullptr);
    Tcb* me = enter();
    const TickType_t now = clock_now();
    const BaseType_t aborts = me != nullptr ? me->extension.abort_count : 0;
    const TickType_t elapsed = now - pxTimeOut->xTimeOnEntering;
    BaseType_t result = pdFALSE;
    if (aborts != pxTimeOut->xOverflowCount) {
        pxTimeOut->xOverflowCount = aborts;
        *pxTicksToWait = 0;
        result = pdTRUE;
    } else if (*pxTicksToWait == portMAX_DELAY) {
        result = pdFALSE;
    } else if (elapsed < *pxTicksToWait) {
        *pxTicksToWait -= elapsed;
        pxTimeOut->xTimeOnEntering = now;
    } else {
        *pxTicksToWait = 0;
        result = pdTRUE;
    }
    leave();
    return result;
}
