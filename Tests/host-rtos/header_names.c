/* The older and the less used names of FreeRTOS's public headers compile
 * (C, as a program written for FreeRTOS would use them). */
#include "header_names.h"

#include <FreeRTOS.h>
#include <message_buffer.h>
#include <queue.h>
#include <semphr.h>
#include <stream_buffer.h>
#include <task.h>
#include <timers.h>

/* Returns the number of failed groups, 0 when all hold, and carries on after a failure. It has to
   be called from a running task, because it asks for the current task's handle. */
int header_names_check(void) {
    int failures = 0;
    xSemaphoreHandle semaphore = NULL;
    /* The macro assigns to its argument, so the variable is passed without an address and stays
       NULL if creation fails. */
    vSemaphoreCreateBinary(semaphore);
    /* The old binary semaphore is created given. */
    if (semaphore == NULL || xSemaphoreTake(semaphore, 0) != pdPASS) failures++;
    vSemaphoreDelete(semaphore);

    /* The larger of 3 and 5 plus the smaller: 5 + 3 is 8. */
    portTickType ticks = (portTickType)configMAX(3, 5) + (portTickType)configMIN(3, 5);
    if (ticks != 8 || portTICK_RATE_MS != portTICK_PERIOD_MS) failures++;
    portDOUBLE half = 0.5;
    portFLOAT quarter = 0.25f;
    portCHAR letter = 'a';
    portLONG number = 1;
    portSHORT small = 2;
    /* 0.5, 0.25 and 0.75 are exact in binary, so comparing them with != is reliable. */
    if (half + quarter != 0.75 || letter != 'a' || number + small != 3) failures++;

    xTaskHandle self = xTaskGetCurrentTaskHandle();
    pdTASK_CODE code = NULL;
    xTaskStatusType status;
    vTaskGetTaskInfo(self, &status, pdFALSE, eTaskStateGet(self));
    if (code != NULL || status.xHandle != self || pcTaskGetTaskName(self) != pcTaskGetName(self)) failures++;

    xQueueHandle queue = xQueueCreate(1, sizeof(int));
    xQueueSetHandle set = NULL;
    xQueueSetMemberHandle member = queue;
    vQueueAddToRegistry(queue, "named");
    if (set != NULL || member != queue || pcQueueGetQueueName(queue) == NULL) failures++;
    /* Unregistered before the delete, so the registry holds no entry for a queue that is gone. */
    vQueueUnregisterQueue(queue);
    vQueueDelete(queue);

    xTimerHandle timer = NULL;
    tmrTIMER_CALLBACK callback = NULL;
    xTimeOutType timeout;
    vTaskSetTimeOutState(&timeout);
    /* Assigning to a typed pointer checks the old name's signature without needing a timer. */
    const char* (*timer_name)(TimerHandle_t) = pcTimerGetTimerName;
    if (timer != NULL || callback != NULL || timer_name == NULL) failures++;

    if (sbTYPE_STREAM_BUFFER == sbTYPE_MESSAGE_BUFFER) failures++;
    if (pdFREERTOS_ERRNO_NONE != 0 || pdFREERTOS_ERRNO_EINVAL == pdFREERTOS_ERRNO_ENOMEM) failures++;
    if (pdFREERTOS_LITTLE_ENDIAN == pdFREERTOS_BIG_ENDIAN || pdLITTLE_ENDIAN != pdFREERTOS_LITTLE_ENDIAN) failures++;
    if (pdINTEGRITY_CHECK_VALUE == 0) failures++;
    return failures;
}
