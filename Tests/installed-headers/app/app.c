#include "TaskNotify.h"
#include "task_info.h"

#include "FreeRTOS.h"
#include "task.h"

/* One call from each of the task API's headers: notifications, the task
 * table, static creation and timeouts. */
void vStartTaskNotifyTask(void) {
    xTaskNotifyGive(xTaskGetCurrentTaskHandle());
    (void)ulTaskNotifyTake(pdTRUE, 0);
}

unsigned app_task_count(void) {
    TaskStatus_t status;
    vTaskGetInfo(NULL, &status, pdFALSE, eRunning);
    return (unsigned)uxTaskGetSystemState(NULL, 0, NULL);
}

TaskHandle_t app_static_task(StaticTask_t* record, StackType_t* stack, TaskFunction_t function) {
    return xTaskCreateStatic(function, "app", 64, NULL, 1, stack, record);
}

BaseType_t app_timed_out(TickType_t* remaining) {
    TimeOut_t timeout;
    vTaskSetTimeOutState(&timeout);
    return xTaskCheckForTimeOut(&timeout, remaining);
}
