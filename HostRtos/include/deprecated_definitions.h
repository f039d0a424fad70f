/*
 * Older names of the FreeRTOS API, kept so that programs written for earlier
 * FreeRTOS versions build unchanged; included by FreeRTOS.h. (FreeRTOS's own
 * file of this name selects the port headers of old build setups, which the
 * host does not need.) configENABLE_BACKWARD_COMPATIBILITY 0 leaves the older
 * type and function names out, as on FreeRTOS.
 */
#ifndef DEPRECATED_DEFINITIONS_H
#define DEPRECATED_DEFINITIONS_H

#ifndef configENABLE_BACKWARD_COMPATIBILITY
#define configENABLE_BACKWARD_COMPATIBILITY 1
#endif

#if configENABLE_BACKWARD_COMPATIBILITY == 1
#define eTaskStateGet eTaskGetState
#define portTickType TickType_t
#define xTaskHandle TaskHandle_t
#define xQueueHandle QueueHandle_t
#define xSemaphoreHandle SemaphoreHandle_t
#define xQueueSetHandle QueueSetHandle_t
#define xQueueSetMemberHandle QueueSetMemberHandle_t
#define xTimeOutType TimeOut_t
#define xTaskStatusType TaskStatus_t
#define xTimerHandle TimerHandle_t
#define portTICK_RATE_MS portTICK_PERIOD_MS
#define pcTaskGetTaskName pcTaskGetName
#define pcTimerGetTimerName pcTimerGetName
#define pcQueueGetQueueName pcQueueGetName
#define vTaskGetTaskInfo vTaskGetInfo
#define tmrTIMER_CALLBACK TimerCallbackFunction_t
#define pdTASK_CODE TaskFunction_t
#endif

/* The binary semaphore of old: created given (the new one is created empty). */
#define vSemaphoreCreateBinary(xSemaphore)                                  \
    do {                                                                    \
        (xSemaphore) = xSemaphoreCreateBinary();                            \
        if ((xSemaphore) != NULL) (void)xSemaphoreGive((xSemaphore));       \
    } while (0)

#endif
