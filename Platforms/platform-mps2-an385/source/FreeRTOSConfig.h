/*
 * RTOS configuration of the mps2-an385 platform (Cortex-M3, the FreeRTOS
 * kernel's ARM_CM3 port with heap_4). The same features as the POSIX
 * platform's configuration, with what the device needs: 32-bit ticks (the
 * port refuses 64-bit ones), 4-byte stack words, the interrupt priorities the
 * port asks for, and hooks that report a stack overflow or a failed
 * allocation and end the program.
 */
#ifndef FREERTOS_CONFIG_H
#define FREERTOS_CONFIG_H

#ifndef __ASSEMBLER__
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Assertion hook (fault_report.c): reports the position and ends the program. */
void vAssertCalled(unsigned long line, const char* file);

#ifdef __cplusplus
}
#endif
#endif

#define configASSERT(x)                              \
    do {                                             \
        if (!(x)) vAssertCalled(__LINE__, __FILE__); \
    } while (0)

/* The AN385 image runs the Cortex-M3 at 25 MHz; SysTick gives the 1 ms tick. */
#define configCPU_CLOCK_HZ                      25000000UL
#define configTICK_RATE_HZ                      1000
#define configTICK_TYPE_WIDTH_IN_BITS           TICK_TYPE_WIDTH_32_BITS

/* Scheduling: preemptive, no time slicing among tasks of equal priority. */
#define configUSE_PREEMPTION                    1
#define configUSE_TIME_SLICING                  0
#define configIDLE_SHOULD_YIELD                 1
#define configUSE_PORT_OPTIMISED_TASK_SELECTION 1
#define configMAX_PRIORITIES                    10
#define configMAX_TASK_NAME_LEN                 16
/* Stack depths are counted in 4-byte stack words. */
#define configMINIMAL_STACK_SIZE                256
#define configSTACK_DEPTH_TYPE                  uint16_t

/*
 * Interrupt priorities (the upper bits of an 8-bit field; the AN385's
 * Cortex-M3 implements 3 of them). The kernel's own interrupts run at the
 * lowest priority; interrupts that call FromISR functions must have a
 * priority value at or above (numerically) configMAX_SYSCALL_INTERRUPT_PRIORITY.
 */
#define configKERNEL_INTERRUPT_PRIORITY         0xE0
#define configMAX_SYSCALL_INTERRUPT_PRIORITY    0xA0

/* Memory: everything comes from the RTOS heap, the C library's malloc too. */
#define configSUPPORT_DYNAMIC_ALLOCATION        1
#define configSUPPORT_STATIC_ALLOCATION         0
#ifndef configTOTAL_HEAP_SIZE
#define configTOTAL_HEAP_SIZE                   (256 * 1024)
#endif

/* Synchronisation objects. */
#define configUSE_MUTEXES                       1
#define configUSE_RECURSIVE_MUTEXES             1
#define configUSE_COUNTING_SEMAPHORES           1
#define configUSE_QUEUE_SETS                    1
#define configQUEUE_REGISTRY_SIZE               0
#define configUSE_TASK_NOTIFICATIONS            1
#define configTASK_NOTIFICATION_ARRAY_ENTRIES   2
#define configNUM_THREAD_LOCAL_STORAGE_POINTERS 5

/* Software timers. */
#define configUSE_TIMERS                        1
#define configTIMER_TASK_PRIORITY               3
#define configTIMER_TASK_STACK_DEPTH            512
#define configTIMER_QUEUE_LENGTH                10

/* Hooks, checking and statistics. */
#define configUSE_TRACE_FACILITY                1
#define configUSE_STATS_FORMATTING_FUNCTIONS    0
#define configUSE_IDLE_HOOK                     0
#define configUSE_TICK_HOOK                     0
#define configUSE_MALLOC_FAILED_HOOK            0
#define configUSE_DAEMON_TASK_STARTUP_HOOK      0
#define configCHECK_FOR_STACK_OVERFLOW          2
#define configGENERATE_RUN_TIME_STATS           0
#define configENABLE_BACKWARD_COMPATIBILITY     0

/* Optional API functions: the same set as on the POSIX platform. */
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
