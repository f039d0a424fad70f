// The event group record, shared by the event group unit and static creation.
#pragma once

#include "event_groups.h"
#include "scheduler.h"

struct EventGroupDef_t {
    EventBits_t bits;
    bool is_static;  // the record belongs to the application
    host_rtos::WaitList waiters;
    UBaseType_t trace_number;  // vEventGroupSetNumber
};
