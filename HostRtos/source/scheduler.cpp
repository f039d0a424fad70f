// The scheduler: which task holds the processor, and the hand-over.
//
// Every task is a thread parked on its own condition variable until it is
// `current`. A switch makes another task current, signals it and parks the
// caller, all under the one scheduler lock, so exactly one task runs at a
// time and only inside RTOS calls can the processor change hands.
#include "scheduler_state.h"

#include "clock.h"

#include <unistd.h>

namespace host_rtos {

// Keeps the ready, delayed and wait lists in step and turns changes in them into hand-overs
// between threads. enter takes the lock, wakes the tasks whose deadline has passed and gives way
// to a higher priority. A task that must wait goes through block, which files it in its lists and
// switches away; wake later takes it out of them, makes it ready and leaves the reason that block
// returns. The functions that touch the lists expect the lock to be held, since a list and its bit
// in ready_bits must change together.
constinit Scheduler scheduler {};
pthread_mutex_t scheduler_mutex = PTHREAD_MUTEX_INITIALIZER;
thread_local Tcb* thread_task = nullptr;

void push_ready(Tcb* task, bool at_front) {
    task->state = TaskRunState::Ready;
    if (at_front) {
        scheduler.ready[task->priority].push_front(task);
    } else {
        scheduler.ready[task->priority].push_back(task);
    }
    scheduler.ready_bits |= 1u << task->priority;
}

void remove_ready(Tcb* task) {
    ReadyList& list = scheduler.ready[task->priority];
    list.remove(task);
    // The bit stands for the whole list, so it is cleared only when the last task of that priority
    // leaves.
    if (list.empty()) scheduler.ready_bits &= ~(1u << task->priority);
}

// ready_bits must not be zero: the builtin is undefined for 0, so callers test it first or know
// that a task is ready. With priorities 1 and 4 ready the bits are 18, which has 27 leading zeros,
// and 31 - 27 gives 4.
UBaseType_t highest_ready_priority() { return 31u - static_cast<UBaseType_t>(__builtin_clz(scheduler.ready_bits)); }

Tcb* pop_highest_ready() {
    Tcb* task = scheduler.ready[highest_ready_priority()].head;
    remove_ready(task);
    return task;
}

void process_deadlines() {
    if (scheduler.delayed.empty()) return;
    const TickType_t now = clock_now();
    // The list is sorted by wake_time, so the first head still in the future ends the loop. wake
    // unlinks the head, which is what moves the loop on.
    while (!scheduler.delayed.empty() && scheduler.delayed.head->wake_time <= now) {
        wake(scheduler.delayed.head, WakeReason::Timeout);
    }
}

void wait_until_current(Tcb* me) {
    // The wait gives up the mutex while it sleeps and may return without a turn, so the condition
    // is tested again each time. A parked task that is to be deleted leaves here instead of
    // waiting on.
    while (scheduler.current != me) {
        if (me->delete_requested) leave_deleted_thread(me);
        pthread_cond_wait(&me->wake, &scheduler_mutex);
    }
}

void make_current(Tcb* next) {
    scheduler.current = next;
    next->state = TaskRunState::Running;
    pthread_cond_signal(&next->wake);
}

// The caller must already have put me in a ready, wait or delayed list or set its state, as only
// next is changed here. next cannot run on before me releases the lock by waiting; the call
// returns when me is current again.
void switch_to(Tcb* me, Tcb* next) {
    make_current(next);
    wait_until_current(me);
}

namespace {

void insert_delayed(Tcb* task) {
    Tcb* position = scheduler.delayed.head;
    while (position != nullptr && position->wake_time <= task->wake_time) position = DelayList::next(position);
    scheduler.delayed.insert_before(position, task);
}

// Forked child: only the forking thread exists, so a wait can only end by time.
WakeReason block_in_child(TickType_t deadline) {
    if (deadline == portMAX_DELAY) report_deadlock();
    if (clock_is_virtual()) {
        clock_skip_to(deadline);
    } else {
        // The lock is dropped around each sleep and held again when the clock is read, so the
        // caller gets it back as it left it.
        while (clock_now() < deadline) {
            unlock();
            usleep(1000);
            lock();
        }
    }
    return WakeReason::Timeout;
}

} // namespace

void lock() { pthread_mutex_lock(&scheduler_mutex); }
void unlock() { pthread_mutex_unlock(&scheduler_mutex); }

Tcb* self() { return thread_task; }
Tcb* idle_task() { return scheduler.idle; }
Tcb* current_task() { return scheduler.current; }
const IntrusiveList<Tcb, &Tcb::all_link>& all_tasks() { return scheduler.all; }
UBaseType_t task_count() { return scheduler.task_count; }

bool scheduler_running() { return scheduler.is_started && !scheduler.is_ended; }
bool scheduler_started() { return scheduler.is_started; }
bool in_forked_child() { return scheduler.is_forked_child; }

// Not inlined, so that the address is that of a real frame below the caller's. The stack grows
// downwards, so the smallest address seen marks the deepest use; a stack_top of 0 turns the
// sampling off.
__attribute__((noinline)) void sample_stack(Tcb* task) {
    const auto sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (task->stack_top != 0 && sp < task->stack_lowest) task->stack_lowest = sp;
}

// Returns with the lock held, which the caller must release. The result is null on a thread that
// is not a task. Deadlines come before the preemption check so that a task they wake can take the
// processor at once.
Tcb* enter() {
    lock();
    Tcb* me = thread_task;
    if (me != nullptr) {
        sample_stack(me);
        // Deleted by a thread that is not a task while it ran.
        if (me->delete_requested && me == scheduler.current && !scheduler.is_forked_child) exit_current_task();
    }
    if (scheduler_running()) {
        process_deadlines();
        preempt_if_needed();
    }
    return me;
}

TickType_t deadline_after(TickType_t ticks) {
    if (ticks == portMAX_DELAY) return portMAX_DELAY;
    const TickType_t now = clock_now();
    // A finite wait must not overflow or turn into an endless one. At tick 100, 50 ticks give 150,
    // while portMAX_DELAY - 100 or more is capped at portMAX_DELAY - 1.
    return ticks >= portMAX_DELAY - now ? portMAX_DELAY - 1 : now + ticks;
}

WakeReason block(WaitList* list, TickType_t deadline, WaitKind kind, void* object) {
    Tcb* me = thread_task;
    // Only a task can wait, and only while the scheduler runs and is not held.
    HOST_RTOS_ASSERT_LOCKED(me != nullptr && scheduler_running());
    HOST_RTOS_ASSERT_LOCKED(scheduler.hold_count == 0);
    // A deadline that has passed returns before the task is filed anywhere, so a wait of zero
    // ticks never switches.
    if (deadline != portMAX_DELAY && deadline <= clock_now()) return WakeReason::Timeout;
    if (scheduler.is_forked_child) return block_in_child(deadline);

    me->wait_kind = kind;
    me->wait_object = object;
    // Cleared before the switch; the wake that ends this wait writes the reason returned below.
    me->wake_reason = WakeReason::None;
    me->wake_time = deadline;
    if (list != nullptr) {
        me->wait_list = list;
        list->push_back(me);
    }
    if (deadline != portMAX_DELAY) insert_delayed(me);
    // An endless wait on no list can be ended neither by time nor through a list, so it counts as
    // a suspension.
    const bool is_suspension = kind == WaitKind::Suspend || (list == nullptr && deadline == portMAX_DELAY);
    me->state = is_suspension ? TaskRunState::Suspended : TaskRunState::Blocked;
    if (kind == WaitKind::Mutex) mutex_waiter_added(object);

    // The idle task is never blocked, so there is always a ready task.
    switch_to(me, pop_highest_ready());
    me->wait_kind = WaitKind::None;
    me->wait_object = nullptr;
    return me->wake_reason;
}

// A timed wait sits in two lists at once, and both must be left whichever of them ends it.
// wait_kind is still valid here, since block clears it only when the task runs again.
void detach_from_waits(Tcb* task) {
    if (task->wait_list != nullptr) {
        task->wait_list->remove(task);
        task->wait_list = nullptr;
        if (task->wait_kind == WaitKind::Mutex) mutex_waiter_left(task->wait_object);
    }
    if (DelayList::contains(task)) scheduler.delayed.remove(task);
    task->wake_time = portMAX_DELAY;
}

// Only makes the task ready, behind its equals; the switch, if one is due, is left to
// preempt_if_needed.
void wake(Tcb* task, WakeReason reason) {
    detach_from_waits(task);
    task->wake_reason = reason;
    push_ready(task, false);
}

Tcb* first_waiter(const WaitList& list) {
    Tcb* best = list.head;
    for (Tcb* task = best; task != nullptr; task = WaitList::next(task)) {
        // The strict comparison keeps the longest waiter among equals: for 2, 5, 5 the first 5
        // wins. As the list is not sorted by priority, a waiter's priority can change without
        // moving it.
        if (task->priority > best->priority) best = task;
    }
    return best;
}

Tcb* wake_first(WaitList& list, WakeReason reason) {
    Tcb* task = first_waiter(list);
    if (task != nullptr) wake(task, reason);
    return task;
}

void wake_all(WaitList& list, WakeReason reason) {
    while (!list.empty()) wake(list.head, reason);
}

bool preempt_if_needed() {
    if (!scheduler_running() || scheduler.is_forked_child || scheduler.ready_bits == 0) return false;
    Tcb* me = thread_task;
    if (me == nullptr || me != scheduler.current) {
        // A thread that is not a task readied one: an idle system must look again.
        if (scheduler.current == scheduler.idle && scheduler.idle != nullptr) pthread_cond_signal(&scheduler.idle->wake);
        return false;
    }
    // An equal priority does not preempt; giving way to equals is left to yield_to_equals.
    if (highest_ready_priority() <= me->priority) return false;
    if (scheduler.hold_count > 0) {
        // While the scheduler is held the switch is only noted, and release_scheduler makes up for
        // it.
        scheduler.is_yield_pending = true;
        return false;
    }
    // A preempted task keeps its turn: it goes back first among its equals.
    push_ready(me, true);
    switch_to(me, pop_highest_ready());
    return true;
}

// Compares with the current task, not the calling thread, and never switches.
BaseType_t higher_priority_ready() {
    const Tcb* me = scheduler.current;
    if (!scheduler_running() || me == nullptr || scheduler.ready_bits == 0) return pdFALSE;
    return highest_ready_priority() > me->priority ? pdTRUE : pdFALSE;
}

void yield_to_equals() {
    Tcb* me = thread_task;
    if (!scheduler_running() || scheduler.is_forked_child || me == nullptr || me != scheduler.current) return;
    if (scheduler.ready_bits == 0 || highest_ready_priority() < me->priority) return;
    if (scheduler.hold_count > 0) {
        scheduler.is_yield_pending = true;
        return;
    }
    // Going to the back lets a ready equal run first. The check above ensures that another task of
    // at least this priority is there to be popped.
    push_ready(me, false);
    switch_to(me, pop_highest_ready());
}

void set_effective_priority(Tcb* task, UBaseType_t priority) {
    if (task->priority == priority) return;
    if (task->state == TaskRunState::Ready) {
        // The list and its bit are found through task->priority, so the task must leave under the
        // old value before the new one is written. No switch happens here.
        remove_ready(task);
        task->priority = priority;
        push_ready(task, false);
    } else {
        task->priority = priority;
    }
}

void hold_scheduler() { scheduler.hold_count++; }

bool release_scheduler() {
    scheduler.hold_count--;
    // Holds nest: going from 2 to 1 changes nothing else, and only the last release looks for a
    // switch.
    if (scheduler.hold_count > 0) return false;
    const bool was_pending = scheduler.is_yield_pending;
    scheduler.is_yield_pending = false;
    if (preempt_if_needed()) return true;
    // Reached when nothing higher was ready. A yield noted during the hold is still owed to
    // equals, which preempt_if_needed passes over.
    if (was_pending && thread_task != nullptr && thread_task == scheduler.current && scheduler.ready_bits != 0 &&
        highest_ready_priority() >= thread_task->priority) {
        yield_to_equals();
        return true;
    }
    return false;
}

bool scheduler_held() { return scheduler.hold_count > 0; }
bool scheduler_suspended_all() { return scheduler.suspend_all_count > 0; }
// This count is separate from hold_count, so changing it neither holds nor releases the scheduler.
void set_suspend_all(int delta) { scheduler.suspend_all_count += delta; }


} // namespace host_rtos
