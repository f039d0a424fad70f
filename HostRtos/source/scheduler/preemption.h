// Preemption of the running task by what happens outside its own calls: the
// tick, a FromISR call of a thread that is not a task, the end of a timeout.
// Everything here is called with the scheduler lock held unless said otherwise.
//
// The points where a task may lose the processor without asking are these
// few functions: preemption_due() says whether the running task must give
// way now, request_preemption() asks it to, and the running task gives way
// in take_preemption() (at its next RTOS call, or at once from the
// preemption signal). A layer that explores schedules hooks here.
#pragma once

#include "scheduler.h"

namespace host_rtos {

// Installs the preemption signal's handler and finds the program's own code.
// Called once when the scheduler starts, before any task runs.
void start_preemption();

// True when the running task must give the processor away now: a ready task
// outranks it, or (time slicing) a tick has passed while a task of its own
// priority was ready, and it holds neither a critical section nor a
// suspended scheduler. Never with configUSE_PREEMPTION 0, never for the idle
// task (its own loop hands over) and never in a forked child.
bool preemption_due();

// Called by a thread that is not the running task, after it readied a task or
// processed a tick: when preemption_due(), the running task's thread is sent
// the preemption signal as the lock is let go, and the tick interrupt's
// thread sends it again every short while until the task has given way.
void request_preemption();

// With configUSE_TICK_HOOK: asks the running task's thread to process the
// ticks that have come (and so to call the hook) from the preemption signal.
void request_tick();

// Sends the signal that request_preemption() asked for, if any; the caller
// has just let the lock go (unlock()). Not holding the lock.
void send_requested_preemption(int thread_id);

// The running task gives the processor to the task preemption_due() found,
// round robin at its priority; returns true when it switched.
bool take_preemption(Tcb* me);

// A task's thread begins a task: it takes the preemption signal again even if
// its last task was left from inside the signal's handler.
void prepare_thread_for_task();

} // namespace host_rtos
