/*
 * Tasks in memory given by the application (FreeRTOS static allocation).
 * Included through task.h. The host RTOS offers the static creation
 * functions whatever configSUPPORT_STATIC_ALLOCATION says.
 */
#ifndef HOST_RTOS_TASK_STATIC_H
#define HOST_RTOS_TASK_STATIC_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * As xTaskCreate, with the task record in *pxTaskBuffer and the stack block
 * puxStackBuffer (ulStackDepth words) owned by the caller: nothing comes from
 * the RTOS heap. Both must stay valid until the deleted task is reclaimed.
 * The task still runs on a thread stack of its own; the buffer stands for it
 * in the stack queries. Returns the handle, or NULL when a buffer is NULL.
 */
TaskHandle_t xTaskCreateStatic(TaskFunction_t pxTaskCode, const char* const pcName,
                               const configSTACK_DEPTH_TYPE ulStackDepth, void* const pvParameters,
                               UBaseType_t uxPriority, StackType_t* const puxStackBuffer,
                               StaticTask_t* const pxTaskBuffer);

/*
 * With static allocation on, FreeRTOS asks the application for the memory of
 * its idle and timer service tasks (vApplicationGetIdleTaskMemory,
 * vApplicationGetTimerTaskMemory). The host RTOS never asks: those tasks are
 * threads of its own whose records always come from the RTOS heap. It does
 * not declare the hooks either, since their signature differs between
 * FreeRTOS versions: an application that defines them builds unchanged.
 */

#ifdef __cplusplus
}
#endif

#endif
