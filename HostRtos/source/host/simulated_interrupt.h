// Simulated interrupt sources: a handler registered with the host RTOS that
// runs as an interrupt would, at a point the schedule chooses. A trigger
// raises the source's line; the interrupt is taken at the running task's RTOS
// call that the explorer picks (without a seed: at once, or at the first
// call outside a critical section), or by the idle task when nothing else
// runs. The handler runs on the thread of the interrupted task, which keeps
// the processor until the handler returns: the FromISR functions it calls
// switch no task, and a task they ready runs when the handler is done.
#pragma once

#include "scheduler.h"

namespace host_rtos {

// The calling thread is inside a simulated interrupt's handler.
bool in_simulated_interrupt();

// Takes the interrupts due at this point (lock held), if the caller is the
// running task, outside a critical section and not in a handler itself.
// all: every pending one, due or not (the idle task). Returns true when it
// took one.
bool take_due_interrupts(Tcb* me, bool all);


} // namespace host_rtos
