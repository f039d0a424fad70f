// Builders of tasks and timers in memory the caller provides: from the RTOS
// heap for xTaskCreate and xTimerCreate, from the application's buffers for
// the static creation functions (static_creation.cpp). Called without the
// scheduler lock. Also the stack query shared with the task table.
#pragma once

#include "task.h"
#include "timers.h"

namespace host_rtos {

// Builds a task in record (sizeof(Tcb) bytes) with the charged stack block
// stack (depth words), registers it and starts its thread; a task of higher
// priority than the caller runs before this returns. On failure nothing stays
// registered, and record and stack are freed unless is_static.
BaseType_t start_task_in(void* record, StackType_t* stack, bool is_static, TaskFunction_t code, const char* name,
                         configSTACK_DEPTH_TYPE depth, void* parameters, UBaseType_t priority,
                         TaskHandle_t* created);

// Builds a dormant timer in record; null when the timer command queue cannot
// be created. A static timer's record is not freed by xTimerDelete.
TimerHandle_t construct_timer(void* record, bool is_static, const char* name, TickType_t period,
                              BaseType_t auto_reload, void* id, TimerCallbackFunction_t callback);

// Least free stack of a task in words, as uxTaskGetStackHighWaterMark gives it (lock held).
UBaseType_t free_stack_words(const tskTaskControlBlock* task);

} // namespace host_rtos
