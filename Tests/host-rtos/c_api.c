/* The public headers compile as C, and a C program uses the API as on a
 * device: a task declared with the port macros, notifications, a message
 * buffer, a queue set, static creation. */
#include <FreeRTOS.h>
#include <event_groups.h>
#include <message_buffer.h>
#include <queue.h>
#include <semphr.h>
#include <stream_buffer.h>
#include <task.h>
#include <timers.h>

#include <string.h>

#include "c_api.h"

static portTASK_FUNCTION_PROTO(echo_task, pvParameters);

static portTASK_FUNCTION(echo_task, pvParameters) {
    MessageBufferHandle_t buffer = (MessageBufferHandle_t)pvParameters;
    portALLOCATE_SECURE_CONTEXT(0);
    uint32_t count = ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
    xMessageBufferSend(buffer, &count, sizeof(count), 0);
    vTaskDelete(NULL);
}

int c_api_round_trip(void) {
    static StaticTask_t task_record;
    static StackType_t task_stack[1024];
    StaticMessageBuffer_t buffer_record;
    uint8_t storage[64];
    MessageBufferHandle_t buffer = xMessageBufferCreateStatic(sizeof(storage) - 1, storage, &buffer_record);
    TaskHandle_t echo = xTaskCreateStatic(echo_task, "c echo", 1024, buffer, 5, task_stack, &task_record);
    if (buffer == NULL || echo == NULL) return 1;
    xTaskNotifyGive(echo); /* of higher priority, it echoes inside the give */
    uint32_t echoed = 0;
    if (xMessageBufferReceive(buffer, &echoed, sizeof(echoed), 0) != sizeof(echoed) || echoed != 1) return 2;

    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    QueueSetHandle_t set = xQueueCreateSet(1);
    if (xQueueAddToSet(queue, set) != pdPASS) return 3;
    int value = 7;
    xQueueSend(queue, &value, 0);
    if (xQueueSelectFromSet(set, 0) != queue) return 4;
    xQueueReceive(queue, &value, 0);
    xQueueRemoveFromSet(queue, set);
    vQueueDelete(queue);
    vQueueDelete(set);
    vMessageBufferDelete(buffer);

    TaskStatus_t status;
    vTaskGetInfo(NULL, &status, pdFALSE, eInvalid);
    if (status.eCurrentState != eRunning) return 5;
    return 0;
}
