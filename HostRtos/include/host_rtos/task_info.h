/*
 * Task table queries of the host RTOS (FreeRTOS trace and statistics
 * formatting API). Included through task.h. Tasks are listed in the order
 * they were created; deleted tasks appear (eDeleted) until the idle task
 * reclaims them. There are no run-time statistics: run-time counters are 0.
 */
#ifndef HOST_RTOS_TASK_INFO_H
#define HOST_RTOS_TASK_INFO_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct xTASK_STATUS {
    TaskHandle_t xHandle;
    const char* pcTaskName;
    UBaseType_t xTaskNumber;  /* unique, counted up from 1 in order of creation */
    eTaskState eCurrentState;
    UBaseType_t uxCurrentPriority;
    UBaseType_t uxBasePriority;
    configRUN_TIME_COUNTER_TYPE ulRunTimeCounter;
    StackType_t* pxStackBase;  /* the charged stack block (or the static one) */
    configSTACK_DEPTH_TYPE usStackHighWaterMark;
} TaskStatus_t;

/*
 * Fills pxTaskStatusArray with one entry per task. Returns the number of
 * entries written: 0 when uxArraySize is smaller than the number of tasks.
 * *pulTotalRunTime (when not NULL) is set to 0.
 */
UBaseType_t uxTaskGetSystemState(TaskStatus_t* const pxTaskStatusArray, const UBaseType_t uxArraySize,
                                 configRUN_TIME_COUNTER_TYPE* const pulTotalRunTime);

/*
 * Fills *pxTaskStatus for one task (NULL: the caller). With xGetFreeStackSpace
 * pdFALSE the high-water mark is left 0; an eState other than eInvalid is
 * reported as given instead of being looked up.
 */
void vTaskGetInfo(TaskHandle_t xTask, TaskStatus_t* pxTaskStatus, BaseType_t xGetFreeStackSpace, eTaskState eState);

/*
 * Writes the task table as text, one line per task:
 * name (padded to configMAX_TASK_NAME_LEN - 1), state ('X' running,
 * 'R' ready, 'B' blocked, 'S' suspended, 'D' deleted), priority, stack
 * high-water mark and task number, separated by tabs, ending in "\r\n".
 * At most uxBufferLength bytes including the terminating NUL are written;
 * text that does not fit is cut.
 */
void vTaskListTasks(char* pcWriteBuffer, size_t uxBufferLength);
/* vTaskListTasks with a buffer assumed to hold configSTATS_BUFFER_MAX_LENGTH bytes. */
#define vTaskList(pcWriteBuffer) vTaskListTasks((pcWriteBuffer), configSTATS_BUFFER_MAX_LENGTH)

/* The idle task, or NULL before the scheduler starts. */
TaskHandle_t xTaskGetIdleTaskHandle(void);

/* A number of the application's choice per task, for trace tools; 0 at creation. */
UBaseType_t uxTaskGetTaskNumber(TaskHandle_t xTask);
void vTaskSetTaskNumber(TaskHandle_t xTask, const UBaseType_t uxHandle);

#ifdef __cplusplus
}
#endif

#endif
