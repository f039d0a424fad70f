/*
 * Tasks and the scheduler of the host RTOS (FreeRTOS task API).
 *
 * Each task runs on its own POSIX thread, but only one task runs at a time:
 * the highest-priority ready task, first come first served among equal
 * priorities, without time slicing. See host_rtos.h for the whole model.
 * Functions ending in FromISR may be called from task code or from a thread
 * that is not a task (a simulated interrupt); they never switch tasks.
 */
#ifndef INC_TASK_H
#define INC_TASK_H

#include "FreeRTOS.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tskTaskControlBlock* TaskHandle_t;

typedef enum {
    eRunning = 0, /* the task that asks about itself */
    eReady,       /* able to run, waiting for the processor */
    eBlocked,     /* waiting for time or an object */
    eSuspended,   /* suspended, or delayed for ever (portMAX_DELAY) */
    eDeleted,     /* deleted, its memory not yet reclaimed by the idle task */
    eInvalid
} eTaskState;

#define tskIDLE_PRIORITY ((UBaseType_t)0U)

#define taskSCHEDULER_SUSPENDED ((BaseType_t)0)
#define taskSCHEDULER_NOT_STARTED ((BaseType_t)1)
#define taskSCHEDULER_RUNNING ((BaseType_t)2)

#define taskYIELD() portYIELD()
#define taskENTER_CRITICAL() portENTER_CRITICAL()
#define taskEXIT_CRITICAL() portEXIT_CRITICAL()
#define taskENTER_CRITICAL_FROM_ISR() portSET_INTERRUPT_MASK_FROM_ISR()
#define taskEXIT_CRITICAL_FROM_ISR(x) portCLEAR_INTERRUPT_MASK_FROM_ISR(x)
#define taskDISABLE_INTERRUPTS() portDISABLE_INTERRUPTS()
#define taskENABLE_INTERRUPTS() portENABLE_INTERRUPTS()

/*
 * Creates a task running pxTaskCode(pvParameters) at uxPriority
 * (below configMAX_PRIORITIES, asserted). The name is copied, cut to
 * configMAX_TASK_NAME_LEN - 1 characters. uxStackDepth words of 8 bytes are
 * charged to the RTOS heap together with the task record. A task of higher
 * priority than the caller runs before this returns. The handle is stored in
 * *pxCreatedTask when that is not NULL.
 * Returns pdPASS, or errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY when the heap
 * cannot hold the task (nothing is then created).
 * Callable before the scheduler starts; the task then runs once it starts.
 */
BaseType_t xTaskCreate(TaskFunction_t pxTaskCode, const char* const pcName,
                       const configSTACK_DEPTH_TYPE uxStackDepth, void* const pvParameters,
                       UBaseType_t uxPriority, TaskHandle_t* const pxCreatedTask);

/*
 * Deletes a task (NULL: the calling task, which then never returns). The
 * task's memory is reclaimed by the idle task. Objects the task holds (mutexes)
 * are not released. Returning from a task function deletes the task as well.
 * The task's thread ends without unwinding: destructors of objects on its
 * stack do not run, as on the device.
 */
void vTaskDelete(TaskHandle_t xTaskToDelete);

/* Blocks the calling task for xTicksToDelay ticks; 0 only yields. */
void vTaskDelay(const TickType_t xTicksToDelay);

/*
 * Blocks until *pxPreviousWakeTime + xTimeIncrement, then stores that time in
 * *pxPreviousWakeTime. Returns pdFALSE without blocking when that time has
 * already passed, else pdTRUE.
 */
BaseType_t xTaskDelayUntil(TickType_t* const pxPreviousWakeTime, const TickType_t xTimeIncrement);
#define vTaskDelayUntil(pxPreviousWakeTime, xTimeIncrement) \
    do {                                                    \
        (void)xTaskDelayUntil((pxPreviousWakeTime), (xTimeIncrement)); \
    } while (0)

/* Priority of a task (NULL: the caller): the one in use, inherited while a
 * mutex holder inherits, as on FreeRTOS. */
UBaseType_t uxTaskPriorityGet(const TaskHandle_t xTask);
UBaseType_t uxTaskPriorityGetFromISR(const TaskHandle_t xTask);
/* The base priority, the one given at creation or by vTaskPrioritySet. */
UBaseType_t uxTaskBasePriorityGet(const TaskHandle_t xTask);
UBaseType_t uxTaskBasePriorityGetFromISR(const TaskHandle_t xTask);

/*
 * Sets the priority of a task (NULL: the caller), below configMAX_PRIORITIES.
 * A task that inherited a higher priority keeps it until it gives the mutex
 * back. The caller yields at once when another task now has a higher priority.
 */
void vTaskPrioritySet(TaskHandle_t xTask, UBaseType_t uxNewPriority);

/*
 * Suspends a task (NULL: the caller) until vTaskResume; suspensions do not
 * nest. A task suspended while it waits for an object goes back to waiting,
 * for the time that remains, once resumed.
 */
void vTaskSuspend(TaskHandle_t xTaskToSuspend);
/*
 * Makes a suspended task (also one delayed for ever) ready again; it runs at
 * once when its priority is higher.
 */
void vTaskResume(TaskHandle_t xTaskToResume);
/* As vTaskResume; returns pdTRUE when the resumed task has a higher priority than the caller. */
BaseType_t xTaskResumeFromISR(TaskHandle_t xTaskToResume);

/* State of a task; eRunning for the calling task itself. */
eTaskState eTaskGetState(TaskHandle_t xTask);

/* The calling task, or NULL when the caller is not an RTOS task (main, a foreign thread). */
TaskHandle_t xTaskGetCurrentTaskHandle(void);

/* Name of a task (NULL: the caller; NULL again when the caller is not a task). */
char* pcTaskGetName(TaskHandle_t xTaskToQuery);

/* The live task with this name, or NULL. */
TaskHandle_t xTaskGetHandle(const char* pcNameToQuery);

/* Ticks since the scheduler started (0 before); one tick is 1 ms. */
TickType_t xTaskGetTickCount(void);
TickType_t xTaskGetTickCountFromISR(void);

/* Number of tasks, including the idle and timer tasks and deleted ones not yet reclaimed. */
UBaseType_t uxTaskGetNumberOfTasks(void);

/*
 * Least free stack the task (NULL: the caller) has had, in stack words.
 * Positive and below its depth for a live task; it shrinks as the task uses
 * more stack (sampled at the task's RTOS calls).
 */
UBaseType_t uxTaskGetStackHighWaterMark(TaskHandle_t xTask);
configSTACK_DEPTH_TYPE uxTaskGetStackHighWaterMark2(TaskHandle_t xTask);

/* Thread-local pointer slots, configNUM_THREAD_LOCAL_STORAGE_POINTERS per task, NULL at creation.
 * A slot index out of range is ignored by the set and reads as NULL. */
void vTaskSetThreadLocalStoragePointer(TaskHandle_t xTaskToSet, BaseType_t xIndex, void* pvValue);
void* pvTaskGetThreadLocalStoragePointer(TaskHandle_t xTaskToQuery, BaseType_t xIndex);

/* taskSCHEDULER_NOT_STARTED, taskSCHEDULER_RUNNING or taskSCHEDULER_SUSPENDED. */
BaseType_t xTaskGetSchedulerState(void);

/*
 * Holds the scheduler: the caller keeps the processor until the matching
 * xTaskResumeAll. Calls nest. The caller must not block meanwhile.
 */
void vTaskSuspendAll(void);
/* Releases the scheduler; returns pdTRUE when this call yielded to another task. */
BaseType_t xTaskResumeAll(void);

/*
 * Starts the scheduler in the calling thread: creates "IDLE" (priority 0,
 * configMINIMAL_STACK_SIZE words) and "Tmr Svc" (configTIMER_TASK_PRIORITY),
 * runs the tasks and returns only after vTaskEndScheduler, in this thread.
 */
void vTaskStartScheduler(void);

/*
 * Ends the scheduler: vTaskStartScheduler returns in its thread. The task that
 * calls this never runs again, nor does any other task; the process may then
 * exit normally.
 */
void vTaskEndScheduler(void);

#ifdef __cplusplus
}
#endif

/* Further parts of the task API, each in a header of its own. */
#include "host_rtos/task_info.h"
#include "host_rtos/task_notify.h"
#include "host_rtos/task_static.h"
#include "host_rtos/task_timeout.h"

#endif
