#include "nimbra/concurrent/timer.h"

#include <stddef.h>
#include <stdlib.h>

#include <task.h>

#include "nimbra/check.h"

struct Timer {
    TimerHandle_t handle;
    TimerCallback callback;
    void* context;
};

/* False before the scheduler starts and after it ends. */
static bool scheduler_started(void) {
    return xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED;
}

static error_t command_result(BaseType_t result) {
    return result == pdPASS ? ERROR_NONE : ERROR_TIMEOUT;
}

/* The RTOS callback of every kernel timer; runs in the timer service task. */
static void timer_callback_internal(TimerHandle_t handle) {
    /* Null once timer_free has begun. */
    struct Timer* timer = (struct Timer*)pvTimerGetTimerID(handle);
    if (timer != NULL && timer->callback != NULL) {
        timer->callback(timer->context);
    }
}

/* Pended after the delete command, so it runs once no expiry can reach the record. */
static void timer_release_record(void* record, uint32_t unused) {
    (void)unused;
    free(record);
}

Timer* timer_alloc(TimerType type, TickType_t period, TimerCallback callback, void* context) {
    check(callback != NULL);
    struct Timer* timer = (struct Timer*)malloc(sizeof(struct Timer));
    if (timer == NULL) {
        return NULL;
    }
    timer->callback = callback;
    timer->context = context;
    timer->handle = xTimerCreate(NULL, period, type != TIMER_TYPE_ONCE ? pdTRUE : pdFALSE, timer,
                                 timer_callback_internal);
    if (timer->handle == NULL) {
        free(timer);
        return NULL;
    }
    return timer;
}

void timer_free(Timer* timer) {
    check(timer != NULL);
    /*
     * The timer service task may still reach an expiry of this timer before it
     * carries out the delete. Without an ID that expiry calls nobody.
     */
    vTimerSetTimerID(timer->handle, NULL);
    (void)xTimerDelete(timer->handle, portMAX_DELAY);
    if (!scheduler_started()) {
        /*
         * No timer callback can run yet, and none can reach the record through
         * the cleared ID. Before the scheduler a command is queued without
         * waiting, so the delete takes one slot of the command queue and the
         * record is released here.
         */
        free(timer);
        return;
    }
    /* Released by the service task after the delete, once no expiry can reach it. */
    if (xTimerPendFunctionCall(timer_release_record, timer, 0, portMAX_DELAY) != pdPASS) {
        free(timer);
    }
}

error_t timer_start(Timer* timer) {
    check(timer != NULL);
    return command_result(xTimerStart(timer->handle, portMAX_DELAY));
}

error_t timer_stop(Timer* timer) {
    check(timer != NULL);
    return command_result(xTimerStop(timer->handle, portMAX_DELAY));
}

error_t timer_reset(Timer* timer) {
    check(timer != NULL);
    return command_result(xTimerReset(timer->handle, portMAX_DELAY));
}

error_t timer_reset_with_interval(Timer* timer, TickType_t interval) {
    check(timer != NULL);
    if (xTimerChangePeriod(timer->handle, interval, portMAX_DELAY) != pdPASS) {
        return ERROR_TIMEOUT;
    }
    return command_result(xTimerReset(timer->handle, portMAX_DELAY));
}

bool timer_is_running(Timer* timer) {
    check(timer != NULL);
    return xTimerIsTimerActive(timer->handle) != pdFALSE;
}

TickType_t timer_get_expiry_time(Timer* timer) {
    check(timer != NULL);
    return xTimerGetExpiryTime(timer->handle);
}

error_t timer_set_pending_callback(Timer* timer, PendedFunction_t function, void* context, uint32_t argument,
                                   TickType_t timeout) {
    (void)timer;
    /* Without a scheduler nobody could make room in the queue: never wait then. */
    return command_result(xTimerPendFunctionCall(function, context, argument, scheduler_started() ? timeout : 0));
}

void timer_set_callback_priority(Timer* timer, uint32_t priority) {
    (void)timer;
    /* The timer service task exists only once the scheduler has started. */
    TaskHandle_t task_handle = scheduler_started() ? xTimerGetTimerDaemonTaskHandle() : NULL;
    check(task_handle != NULL);
    vTaskPrioritySet(task_handle, priority);
}
