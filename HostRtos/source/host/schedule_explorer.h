// Schedule exploration: with a schedule seed, the virtual clock makes from
// that seed every choice that real timing makes on a device and that the
// scheduler's rules leave open, so that one seed is one schedule and the same
// seed gives the same schedule again.
//
// The choices, all taken where the host RTOS has control:
// - at each RTOS call of the running task, how long the stretch of computing
//   before it lasted: the virtual clock moves on by that much, and the ticks
//   it crosses land at that call (readying tasks whose deadline came, which
//   then preempt the caller as a tick would);
// - at which later RTOS call a triggered simulated interrupt is taken, and in
//   which order interrupts due at the same call are taken;
// - in which order timers expiring at the same tick run.
// No choice is taken inside a critical section (interrupts and the tick are
// masked there) or while the scheduler is suspended (ticks are pended), so
// every schedule is one a single core could run. The scheduler's rules
// (priorities, readying, round robin) stay as they are: the explorer only
// decides when time passes and when interrupts come.
//
// Every function here is called with the scheduler lock held.
#pragma once

#include "scheduler.h"

#include <stdint.h>

namespace host_rtos {

extern bool is_exploring;  // a seed is in use (fixed once the scheduler runs)
extern unsigned pending_interrupt_count;  // simulated interrupts triggered, not yet taken
extern TickType_t wait_limit_ticks;       // HOST_RTOS_WAIT_LIMIT_MS; 0: no limit

inline bool exploring() { return is_exploring; }

// At the scheduler's start: takes the seed (set by call, or
// HOST_RTOS_SCHEDULE_SEED) and prepares the run's choices; takes the wait
// limit (HOST_RTOS_WAIT_LIMIT_MS).
void start_exploration();

// The choice point at an RTOS call, before the call processes deadlines:
// with a seed lets time pass, and takes the interrupts that are due.
void explore_rtos_call(Tcb* me);
inline void schedule_point(Tcb* me) {
    if (is_exploring || pending_interrupt_count != 0 || wait_limit_ticks != 0) explore_rtos_call(me);
}

// Under a seed, for the tick interrupt's thread, which moves the clock by
// the CPU time of a stretch of computing only when the stretch lasts a whole
// tick period: whether the running task began a new stretch (made an RTOS
// call, or is another task) since the thread last looked.
bool is_new_computing_stretch(const Tcb* running);
// The clock follows a task's CPU time: says once on stderr that the seed may
// not replay exactly from here on.
void note_computing_credit(const Tcb* running);

// The timer service task (timers.cpp), whose wait for commands has no end.
const Tcb* timer_service();

// The idle task found nothing to run: takes any pending interrupt at once.
// Returns true when it took one (the idle task looks again).
bool explore_idle_point();

// Whether a timer expiring at the same tick as one already armed goes after
// it (without a seed: always, in the order of arming).
bool timer_goes_after_equal();

// The seed of this run, or false without one.
bool schedule_seed(uint64_t* seed);

// Prints "schedule seed N" and how to replay it on stderr, once per process.
void report_schedule_seed();

// Text for an object's address in reports and the trace: the address itself,
// or under a seed its number in order of first mention, so that a replay
// writes the same text whatever addresses the process got.
void object_text(const void* object, char* text, size_t size);

// Choice points taken so far (RTOS calls of tasks outside critical sections).
uint64_t exploration_step();
// How many choice points a triggered interrupt waits before it is taken (0: at once).
uint64_t interrupt_delay();
// Which of count interrupts due together is taken first (0 without a seed).
unsigned pick_interrupt(unsigned count);

} // namespace host_rtos
