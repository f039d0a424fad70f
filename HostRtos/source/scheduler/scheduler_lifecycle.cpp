// Start and end of the scheduler, the idle task, and the process events that
// concern it: fork() and exit().
#include "scheduler_state.h"

#include "clock.h"
#include "cpu_pinning.h"
#include "heap.h"
#include "preemption.h"
#include "schedule_explorer.h"
#include "starvation_watch.h"
#include "thread_pool.h"
#include "tick_interrupt.h"
#include "trace.h"

#include <cstdlib>
#include <sched.h>

namespace host_rtos {

namespace {

// Where the thread that started the scheduler waits for its end.
Parker main_parker;

// fork() with both locks held, so that the child finds the RTOS consistent.
// The raw lock here and at exit: a deleted task that forks or exits is not
// ended inside the C library.
void on_fork_prepare() {
    scheduler_mutex.lock();
    heap_lock();
    // The child must not write out the parent's buffered trace a second time.
    flush_trace();
}

void on_fork_parent() {
    heap_unlock();
    unlock();
}

void on_fork_child() {
    scheduler.is_forked_child = true;
    forget_trace_in_child();
    // The child's one thread never hands over: it need not stay on the tasks' CPU.
    unpin_this_thread();
    heap_unlock();
    unlock();
}

pthread_once_t fork_handlers_once = PTHREAD_ONCE_INIT;

void register_fork_handlers() { pthread_atfork(on_fork_prepare, on_fork_parent, on_fork_child); }

// A task that calls exit() runs the static destructors itself. Registered
// after every static constructor, this runs before those destructors and ends
// the scheduler, so that a destructor readying a task (deleting a lock it waits
// for) does not hand the processor away in the middle of the exit.
void end_at_exit() {
    scheduler_mutex.lock();
    scheduler.is_ended = true;
    unlock();
}

} // namespace

// The idle task: reclaims deleted tasks, hands the processor to any other
// ready task, and otherwise sleeps (or, on the virtual clock, jumps to the
// next deadline). A task whose deadline comes wakes by itself and takes the
// processor from the sleeping idle task; so does a thread that readies a task.
// With no deadline at all nothing can ever run again.
void idle_main(void*) {
    lock();
    Tcb* me = thread_task;
    for (;;) {
        reclaim_deleted_tasks();
        if (scheduler.is_processing_ticks) {
            // Another thread runs the tick hook without the lock: let it finish.
            scheduler_mutex.unlock();
            sched_yield();
            scheduler_mutex.lock();
            continue;
        }
        process_deadlines();
        if (highest_ready_priority() > me->priority || scheduler.ready[me->priority].size > 1) {
            reschedule();
            continue;
        }
        // An interrupt triggered and not yet taken comes now, before time passes.
        if (explore_idle_point()) continue;
        if (scheduler.delayed.empty()) report_deadlock();
#if configUSE_TICK_HOOK
        // The tick hook may ready a task at any tick: the next one is a deadline.
        const TickType_t next_deadline = scheduler.processed_tick + 1;
#else
        const TickType_t next_deadline = scheduler.delayed.head->wake_time;
#endif
        if (clock_is_virtual()) {
            clock_skip_to(next_deadline);
        } else {
            // A late fallback only: the task whose deadline it is wakes first.
            constexpr TickType_t FALLBACK_TICKS = configUSE_TICK_HOOK ? 0 : 5;
            const TickType_t until_tick =
                next_deadline < portMAX_DELAY - FALLBACK_TICKS ? next_deadline + FALLBACK_TICKS : next_deadline;
            const timespec until = clock_real_time_of(until_tick);
            scheduler.is_idle_sleeping = true;
            prepare_to_park(me->worker->parker);
            scheduler_mutex.unlock();
            await_turn_until(scheduler_mutex, me->worker->parker, until);
            scheduler.is_idle_sleeping = false;
            wait_until_current(me);
        }
    }
}

void start_scheduler(TaskHandle_t idle) {
    pthread_once(&fork_handlers_once, register_fork_handlers);
    atexit(end_at_exit);
    lock();
    scheduler.idle = idle;
    choose_task_cpu();
    pin_workers();
    start_exploration();
    clock_start();
    scheduler.is_started = true;
    start_trace_from_environment();
    start_starvation_watch();
    start_preemption();
    start_tick_interrupt();
    make_current(select_next());
    while (!scheduler.is_ended) park(main_parker);
    unlock();
}

void end_scheduler() {
    lock();
    if (tracing()) trace_scheduler_ended(scheduler.current);
    scheduler.is_ended = true;
    scheduler.current = nullptr;
    unpark(main_parker);
    Tcb* me = thread_task;
    if (me != nullptr) {
        // The ending task never runs again; its thread stays parked until the process exits.
        if (me->state == TaskRunState::Running || me->state == TaskRunState::Ready) remove_ready(me);
        me->state = TaskRunState::Suspended;
        me->wait_kind = WaitKind::Suspend;
        for (;;) park(me->worker->parker);
    }
    unlock();
}

} // namespace host_rtos
