// The part of the task record that serves the API beyond scheduling:
// notifications (task_notifications.cpp), numbers (task_info.cpp), aborted
// waits (task_timeout.cpp) and static storage (static_creation.cpp). The
// scheduler embeds it in every task record and never looks inside.
#pragma once

#include "FreeRTOS.h"

#include <stdint.h>

struct tskTaskControlBlock;

namespace host_rtos {

enum class NotifyState : uint8_t { NotWaiting = 0, Waiting, Received };

// Unique task numbers in order of creation, from 1.
UBaseType_t allocate_task_number();

struct TaskExtension {
    uint32_t notify_value[configTASK_NOTIFICATION_ARRAY_ENTRIES] {};
    NotifyState notify_state[configTASK_NOTIFICATION_ARRAY_ENTRIES] {};
    UBaseType_t notify_wait_index = 0;  // the index waited on while blocked for a notification

    UBaseType_t creation_number = allocate_task_number();
    UBaseType_t trace_number = 0;  // vTaskSetTaskNumber
    BaseType_t abort_count = 0;     // waits ended by xTaskAbortDelay

    bool is_static = false;  // record and stack belong to the application
};

// Returns the memory of a reclaimed task record to the RTOS heap, unless the
// application owns it.
void release_task_memory(tskTaskControlBlock* task);

} // namespace host_rtos
