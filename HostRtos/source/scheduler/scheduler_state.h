// State of the scheduler and its helpers, shared by the scheduler's own units
// (scheduler, task_lifecycle, scheduler_lifecycle) and by nothing else.
#pragma once

#include "handover.h"
#include "scheduler.h"

namespace host_rtos {

static_assert(configMAX_PRIORITIES <= 32, "the ready bitmap has 32 bits");

using TaskList = IntrusiveList<Tcb, &Tcb::all_link>;
using ReadyList = IntrusiveList<Tcb, &Tcb::ready_link>;
using DelayList = IntrusiveList<Tcb, &Tcb::delay_link>;

// The ready lists follow FreeRTOS's: the running task stays in the list of
// its priority, each list has an index at the task chosen last, the next task
// of a priority is the one after the index (round robin, at every switch), and
// a task that becomes ready goes in just before the index, so it comes last in
// the round.
struct Scheduler {
    TaskList all;
    ReadyList ready[configMAX_PRIORITIES];
    Tcb* ready_index[configMAX_PRIORITIES];  // null: before the first task
    uint32_t ready_bits;  // bit p set while ready[p] is not empty
    DelayList delayed;    // by wake time, first come first among equal times
    Tcb* current;
    Tcb* idle;
    UBaseType_t task_count;
    bool is_started;
    bool is_ended;
    bool is_forked_child;
    int hold_count;         // vTaskSuspendAll and critical sections
    int suspend_all_count;  // vTaskSuspendAll alone
    bool is_yield_pending;  // a preemption deferred by the hold
    bool is_idle_sleeping;  // the idle task waits for time to pass (real clock)
    bool is_outside_wake;   // a thread that is not the running task readied a task
    TickType_t processed_tick;  // ticks up to this one have been processed
    bool is_processing_ticks;
    uint64_t rtos_calls;        // counts every taking of the lock
    bool is_watch_parked;       // the starvation watcher waits for the idle task to give way
    // Preemption (preemption.h) and the tick interrupt (tick_interrupt.h).
    bool is_slice_due;            // a tick passed while a task of the running one's priority was ready
    bool is_preemption_pending;   // the running task was asked to give way and has not yet
    int preemption_target;        // thread to signal once the lock is let go; 0: none
    uint64_t switch_count;        // changes of the running task
    bool is_ticker_parked;        // the tick interrupt's thread waits for a task to run
    TickType_t ticker_look_tick;  // the tick at which it looks next (portMAX_DELAY: none planned)
};

extern Scheduler scheduler;
extern HandoverLock scheduler_mutex;
// The task of the calling thread, null in threads that are not tasks.
extern thread_local Tcb* thread_task;

// Puts a task in the ready list of its priority, last in the round; its
// state is left as it is.
void insert_ready(Tcb* task);
void remove_ready(Tcb* task);
UBaseType_t highest_ready_priority();
// The next task of the highest ready priority, round robin; it stays in its list.
Tcb* select_next();
// Processes every tick up to now, in order: readies the tasks whose deadline
// has come (and calls the tick hook when configured).
void process_deadlines();
// Takes a task out of the wait list and the deadline list it is in.
void detach_from_waits(Tcb* task);

// Makes next the running task, nothing more: the caller gives it the turn.
// The task that was running is ready again if it still is in its ready list.
void set_current(Tcb* next);
// Makes next the running task and wakes its thread, which takes the lock
// itself: for callers that go on holding the lock.
void make_current(Tcb* next);
// Parks the calling task's thread until it is current again (or leaves the
// task for good when it was deleted meanwhile). Once has_timed_out, a
// deadline of the task no longer wakes it.
void wait_until_current(Tcb* me, bool has_timed_out = false);
// Makes next current and hands it the processor and the lock, then parks the
// caller until its own turn; returns holding the lock.
void switch_to(Tcb* me, Tcb* next);
// An idle system asleep is handed to the next task by the calling thread
// (a task whose deadline came, a thread that readied a task).
void take_over_idle_system();
void hand_over_after_outside_wake();
#if configUSE_TICK_HOOK
// Calls the application's tick hook without the lock.
void run_tick_hook();
#endif
// Parks the calling thread (the lock held) until parker is given a turn.
void park(Parker& parker);

} // namespace host_rtos
