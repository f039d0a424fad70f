/*
 * RTOS configuration of the POSIX platform. The host RTOS reads it, and so
 * does the real FreeRTOS kernel when the same sources are built for a device.
 */
#ifndef FREERTOS_CONFIG_H
#define FREERTOS_CONFIG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Assertion hook, in the platform unit freertos: logs the position, then aborts. */
void vAssertCalled(unsigned long line, const char* file);

#ifdef __cplusplus
}
#endif

#define configASSERT(x)                          \
    do {                                         \
        if (!(x)) vAssertCalled(__LINE__, __FILE__); \
    } while (0)

/* Scheduling: preemptive, no time slicing among tasks of equal priority. */
#define configUSE_PREEMPTION                    1
#define configUSE_TIME_SLICING                  0
#define configIDLE_SHOULD_YIELD                 1
#define configTICK_RATE_HZ                      1000
#define configMAX_PRIORITIES                    10
#define configMAX_TASK_NAME_LEN                 16
#define configMINIMAL_STACK_SIZE                2048
/* Stack depths are counted in 8-byte stack words. */
#define configSTACK_DEPTH_TYPE                  uint16_t
#define configTICK_TYPE_WIDTH_IN_BITS           TICK_TYPE_WIDTH_64_BITS

/* Memory: everything comes from the RTOS heap. */
#define configSUPPORT_DYNAMIC_ALLOCATION        1
#define configSUPPORT_STATIC_ALLOCATION         0
#define configTOTAL_HEAP_SIZE                   (1024 * 1024)

/* Synchronisation objects. */
#define configUSE_MUTEXES                       1
#define configUSE_RECURSIVE_MUTEXES             1
#define configUSE_COUNTING_SEMAPHORES           1
#define configUSE_QUEUE_SETS                    1
#define configQUEUE_REGISTRY_SIZE               10
#define configUSE_TASK_NOTIFICATIONS            1
#define configTASK_NOTIFICATION_ARRAY_ENTRIES   2
#define configNUM_THREAD_LOCAL_STORAGE_POINTERS 5

/* Software timers. */
#define configUSE_TIMERS                        1
#define configTIMER_TASK_PRIORITY               3
#define configTIMER_TASK_STACK_DEPTH            10240
#define configTIMER_QUEUE_LENGTH                10

/* Hooks, checking and statistics. */
#define configUSE_TRACE_FACILITY                1
#define configUSE_STATS_FORMATTING_FUNCTIONS    1
#define configUSE_IDLE_HOOK                     0
#define configUSE_TICK_HOOK                     0
#define configUSE_MALLOC_FAILED_HOOK            0
#define configUSE_DAEMON_TASK_STARTUP_HOOK      0
#define configCHECK_FOR_STACK_OVERFLOW          0
#define configGENERATE_RUN_TIME_STATS           0

/* Optional API functions: those the kernel and the check program call, and
 * the others the kernel's users are likely to call. */
#define INCLUDE_vTaskDelete                     1
#define INCLUDE_vTaskDelay                      1
#define INCLUDE_xTaskDelayUntil                 1
#define INCLUDE_vTaskPrioritySet                1
#define INCLUDE_uxTaskPriorityGet               1
#define INCLUDE_vTaskSuspend                    1
#define INCLUDE_xTaskResumeFromISR              1
#define INCLUDE_xTaskAbortDelay                 1
#define INCLUDE_eTaskGetState                   1
#define INCLUDE_uxTaskGetStackHighWaterMark     1
#define INCLUDE_uxTaskGetStackHighWaterMark2    1
#define INCLUDE_xTaskGetCurrentTaskHandle       1
#define INCLUDE_xTaskGetHandle                  1
#define INCLUDE_xTaskGetIdleTaskHandle          1
#define INCLUDE_xTaskGetSchedulerState          1
#define INCLUDE_xTimerPendFunctionCall          1
#define INCLUDE_xQueueGetMutexHolder            1
#define INCLUDE_xSemaphoreGetMutexHolder        1
#define INCLUDE_xTimerGetTimerDaemonTaskHandle  1
#define INCLUDE_xEventGroupSetBitsFromISR       1

#endif
