// Costs of the task life cycle and of an idle system, measured from the
// calling task, which runs at priority `priority`. Only the public RTOS API.
#pragma once

#include <FreeRTOS.h>

namespace bench {

// A task of higher priority is created, runs at once and ends. Every 100
// rounds the idle task reclaims the records; that pause is not counted.
// Microseconds per task, or -1 if a creation fails.
double task_create_delete_us(int rounds, UBaseType_t priority);

// Every task blocked for `ticks`: CPU seconds the process uses per
// wall-clock second.
double idle_cpu_s_per_s(TickType_t ticks);

} // namespace bench
