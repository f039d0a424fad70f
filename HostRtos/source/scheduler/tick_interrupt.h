// The tick interrupt's stand-in: a thread that is not a task and that, while
// a task other than the idle task holds the processor, processes each tick
// as it comes (readies the tasks whose deadline it is, calls the tick hook)
// and asks the running task to give way when it must (preemption.h). On the
// virtual clock it also moves the clock while a task computes. It waits
// without a deadline while the idle task runs: an idle system costs no CPU.
// Everything here is called with the scheduler lock held.
#pragma once

#include "FreeRTOS.h"

namespace host_rtos {

void start_tick_interrupt();
// A task other than the idle task became current: wakes the thread if it waits.
void tick_interrupt_task_running();
// Something earlier than the thread's next look may need it (a new deadline,
// a time slice that became possible, a preemption to retry).
void tick_interrupt_look_by(TickType_t tick);
// A preemption was asked for: the thread retries it shortly.
void tick_interrupt_retry_soon();

} // namespace host_rtos
