// State of the scheduler and its helpers, shared by the scheduler's own units
// (scheduler, task_lifecycle, scheduler_lifecycle) and by nothing else.
#pragma once

#include "scheduler.h"

namespace host_rtos {

static_assert(configMAX_PRIORITIES <= 32, "the ready bitmap has 32 bits");

using TaskList = IntrusiveList<Tcb, &Tcb::all_link>;
using ReadyList = IntrusiveList<Tcb, &Tcb::ready_link>;
using DelayList = IntrusiveList<Tcb, &Tcb::delay_link>;

struct Scheduler {
    TaskList all;
    ReadyList ready[configMAX_PRIORITIES];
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
};

extern Scheduler scheduler;
extern pthread_mutex_t scheduler_mutex;
// The task of the calling thread, null in threads that are not tasks.
extern thread_local Tcb* thread_task;

void push_ready(Tcb* task, bool at_front);
void remove_ready(Tcb* task);
UBaseType_t highest_ready_priority();
Tcb* pop_highest_ready();
// Readies every task whose deadline has passed.
void process_deadlines();
// Takes a task out of the wait list and the deadline list it is in.
void detach_from_waits(Tcb* task);

// Makes next the running task and wakes its thread.
void make_current(Tcb* next);
// Parks the calling task's thread until it is current again.
void wait_until_current(Tcb* me);
// make_current(next), then parks the caller.
void switch_to(Tcb* me, Tcb* next);
// The calling thread's task was deleted while parked: it leaves for good.
[[noreturn]] void leave_deleted_thread(Tcb* me);

} // namespace host_rtos
