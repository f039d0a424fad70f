// The scheduler: which task holds the processor, and the hand-over.
//
// Every task is a thread parked on its own futex word until it is
// `current`. A switch makes another task current, hands it the turn together
// with the one scheduler lock and parks the caller, so exactly one task runs
// at a time and only inside RTOS calls can the processor change hands.
#include "scheduler_state.h"

#include "clock.h"
#include "preemption.h"
#include "schedule_explorer.h"
#include "simulated_interrupt.h"
#include "starvation_watch.h"
#include "thread_pool.h"
#include "tick_interrupt.h"
#include "trace.h"

#include <unistd.h>

namespace host_rtos {

constinit Scheduler scheduler {};
constinit HandoverLock scheduler_mutex;
thread_local Tcb* thread_task = nullptr;

void insert_ready(Tcb* task) {
    const UBaseType_t priority = task->priority;
    // Before the index: the task chosen last at this priority has had its
    // turn, so the newcomer comes just before it in the round.
    scheduler.ready[priority].insert_before(scheduler.ready_index[priority], task);
    scheduler.ready_bits |= 1u << priority;
#if configUSE_PREEMPTION && configUSE_TIME_SLICING
    // A second task at the running one's priority: the next tick slices.
    const Tcb* running = scheduler.current;
    if (running != nullptr && running->priority == priority && task != running) {
        tick_interrupt_look_by(scheduler.processed_tick + 1);
    }
#endif
}

void remove_ready(Tcb* task) {
    const UBaseType_t priority = task->priority;
    ReadyList& list = scheduler.ready[priority];
    if (scheduler.ready_index[priority] == task) scheduler.ready_index[priority] = task->ready_link.prev;
    list.remove(task);
    if (list.empty()) scheduler.ready_bits &= ~(1u << priority);
}

UBaseType_t highest_ready_priority() { return 31u - static_cast<UBaseType_t>(__builtin_clz(scheduler.ready_bits)); }

Tcb* select_next() {
    const UBaseType_t priority = highest_ready_priority();
    Tcb* index = scheduler.ready_index[priority];
    Tcb* next = index != nullptr ? ReadyList::next(index) : nullptr;
    if (next == nullptr) next = scheduler.ready[priority].head;
    scheduler.ready_index[priority] = next;
    return next;
}

namespace {

// Time slicing: a tick that passes while another task of the running one's
// priority is ready ends the running task's turn (taken at the next
// preemption point).
void note_tick_for_slicing() {
#if configUSE_PREEMPTION && configUSE_TIME_SLICING
    const Tcb* running = scheduler.current;
    if (running != nullptr && running->state == TaskRunState::Running && scheduler.ready[running->priority].size > 1) {
        scheduler.is_slice_due = true;
    }
#endif
}

[[maybe_unused]] bool is_slicing_possible() {
#if configUSE_PREEMPTION && configUSE_TIME_SLICING
    const Tcb* running = scheduler.current;
    return running != nullptr && scheduler.ready[running->priority].size > 1;
#else
    return false;
#endif
}

} // namespace

void process_deadlines() {
#if !configUSE_TICK_HOOK
    // Nothing to do, not even reading the clock.
    if (scheduler.delayed.empty() && !is_slicing_possible()) return;
#endif
    const TickType_t now = clock_now();
    if (now == scheduler.processed_tick || scheduler.is_processing_ticks) return;
    note_tick_for_slicing();
    scheduler.is_processing_ticks = true;
#if configUSE_TICK_HOOK
    // One tick after the other, as the tick interrupt would: the hook sees
    // each of them, after the tasks whose deadline it is have been readied.
    while (scheduler.processed_tick < now) {
        const TickType_t tick = ++scheduler.processed_tick;
        while (!scheduler.delayed.empty() && scheduler.delayed.head->wake_time <= tick) {
            wake(scheduler.delayed.head, WakeReason::Timeout);
        }
        run_tick_hook();
    }
#else
    // The deadline list is sorted, so readying in its order is readying tick by tick.
    while (!scheduler.delayed.empty() && scheduler.delayed.head->wake_time <= now) {
        wake(scheduler.delayed.head, WakeReason::Timeout);
    }
    scheduler.processed_tick = now;
#endif
    scheduler.is_processing_ticks = false;
}

#if configUSE_TICK_HOOK
extern "C" void vApplicationTickHook(void);

void run_tick_hook() {
    // The hook may call the FromISR functions, which take the lock.
    scheduler_mutex.unlock();
    vApplicationTickHook();
    scheduler_mutex.lock();
}
#endif

void park(Parker& parker) {
    prepare_to_park(parker);
    unlock();
    await_turn(scheduler_mutex, parker);
}

namespace {

// Waits, not holding the lock, for the calling thread's turn or until the
// deadline (portMAX_DELAY: none); returns holding the lock, true when the
// deadline ended the wait. On the real clock a task waiting for a deadline
// wakes its own thread when the deadline comes: one thread wake-up, not two
// (the idle task's and then its own), which keeps a loaded machine's
// scheduling delay out of the timing.
bool await_turn_or_deadline(Parker& parker, TickType_t deadline) {
    if (deadline == portMAX_DELAY || clock_is_virtual()) {
        await_turn(scheduler_mutex, parker);
        return false;
    }
    return !await_turn_until(scheduler_mutex, parker, clock_real_time_of(deadline));
}

} // namespace

void wait_until_current(Tcb* me, bool has_timed_out) {
    // A deleted task's record may be gone: the thread checks that it still
    // has its task before it looks at the record.
    while (!is_task_detached() && scheduler.current != me) {
        Parker& parker = me->worker->parker;
        const TickType_t deadline = has_timed_out ? portMAX_DELAY : me->wake_time;
        prepare_to_park(parker);
        unlock();
        if (await_turn_or_deadline(parker, deadline) && !is_task_detached()) {
            has_timed_out = true;
            take_over_idle_system();
        }
    }
    if (is_task_detached()) leave_detached_task();
    // Deleted by a thread that is not a task once it was made current.
    end_task_if_deleted();
}

void set_current(Tcb* next) {
    Tcb* previous = scheduler.current;
    if (previous != nullptr && previous->state == TaskRunState::Running) {
        previous->state = TaskRunState::Ready;
        previous->state_since = clock_now();
    }
    if (previous != next) {
        if (tracing()) trace_switch(previous, next);
        scheduler.switch_count++;
        scheduler.is_slice_due = false;
        scheduler.is_preemption_pending = false;
    }
    scheduler.current = next;
    next->state = TaskRunState::Running;
    if (scheduler.is_watch_parked) resume_starvation_watch();
    if (scheduler.is_ticker_parked && next != scheduler.idle) tick_interrupt_task_running();
}

void make_current(Tcb* next) {
    set_current(next);
    unpark(next->worker->parker);
}

void switch_to(Tcb* me, Tcb* next) {
    if (next == me) {
        set_current(me);
        return;
    }
    Parker& mine = me->worker->parker;
    const TickType_t deadline = me->wake_time;
    prepare_to_park(mine);
    set_current(next);
    if (!hand_over(next->worker->parker)) unlock();
    const bool has_timed_out = await_turn_or_deadline(mine, deadline) && !is_task_detached();
    if (has_timed_out) take_over_idle_system();
    wait_until_current(me, has_timed_out);
}

void take_over_idle_system() {
    // Only an idle system asleep is taken over; a running task is asked to
    // give way (hand_over_after_outside_wake). While the ticks are processed
    // (the tick hook runs) no task takes the processor: the thread that
    // processes them hands it over once the hook has returned.
    if (!scheduler_running() || scheduler.is_forked_child || scheduler.hold_count > 0) return;
    if (scheduler.is_processing_ticks) return;
    if (scheduler.current != scheduler.idle || !scheduler.is_idle_sleeping) {
        // A task computes: the thread whose deadline came (on the real clock
        // it wakes by itself at the deadline) asks it to give way at once,
        // ahead of the tick interrupt's thread. The tick hook runs only where
        // the interrupt would run it (tick_interrupt.h).
#if configUSE_TICK_HOOK
        request_tick();
#else
        process_deadlines();
        request_preemption();
#endif
        return;
    }
    process_deadlines();
    if (scheduler.current != scheduler.idle) return;  // the tick hook let another thread in
    Tcb* next = select_next();
    if (next != scheduler.idle) {
        make_current(next);
    } else {
        unpark(scheduler.idle->worker->parker);  // its own turn: let it look again
    }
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
        while (clock_now() < deadline) {
            unlock();
            usleep(1000);
            lock();
        }
    }
    return WakeReason::Timeout;
}

} // namespace

void lock() {
    scheduler_mutex.lock();
    scheduler.rtos_calls++;
    end_task_if_deleted();
}

void unlock() {
    if (scheduler.is_outside_wake) hand_over_after_outside_wake();
    const int preemption_target = scheduler.preemption_target;
    scheduler.preemption_target = 0;
    scheduler_mutex.unlock();
    if (preemption_target != 0) send_requested_preemption(preemption_target);
}

Tcb* self() { return thread_task; }
Tcb* idle_task() { return scheduler.idle; }
Tcb* current_task() { return scheduler.current; }
const IntrusiveList<Tcb, &Tcb::all_link>& all_tasks() { return scheduler.all; }
UBaseType_t task_count() { return scheduler.task_count; }

bool scheduler_running() { return scheduler.is_started && !scheduler.is_ended; }
bool scheduler_started() { return scheduler.is_started; }
bool in_forked_child() { return scheduler.is_forked_child; }

__attribute__((noinline)) void sample_stack(Tcb* task) {
    const auto sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (task->stack_top != 0 && sp < task->stack_lowest) task->stack_lowest = sp;
}

Tcb* enter() {
    lock();
    Tcb* me = thread_task;
    if (me != nullptr) {
        sample_stack(me);
    }
    if (scheduler_running()) {
        schedule_point(me);
        process_deadlines();
        preempt_if_needed();
    }
    return me;
}

TickType_t deadline_after(TickType_t ticks) {
    if (ticks == portMAX_DELAY) return portMAX_DELAY;
    const TickType_t now = clock_now();
    return ticks >= portMAX_DELAY - now ? portMAX_DELAY - 1 : now + ticks;
}

WakeReason block(WaitList* list, TickType_t deadline, WaitKind kind, void* object) {
    Tcb* me = thread_task;
    // Only a task can wait, and only while the scheduler runs and is not held.
    HOST_RTOS_ASSERT_LOCKED(me != nullptr && scheduler_running());
    HOST_RTOS_ASSERT_LOCKED(scheduler.hold_count == 0);
    HOST_RTOS_ASSERT_LOCKED(!in_simulated_interrupt());  // a handler never waits
    if (deadline != portMAX_DELAY && deadline <= clock_now()) return WakeReason::Timeout;
    if (scheduler.is_forked_child) return block_in_child(deadline);

    me->wait_kind = kind;
    me->wait_object = object;
    me->wake_reason = WakeReason::None;
    me->wake_time = deadline;
    if (list != nullptr) {
        me->wait_list = list;
        list->push_back(me);
    }
    if (deadline != portMAX_DELAY) {
        insert_delayed(me);
        tick_interrupt_look_by(deadline);
    }
    remove_ready(me);
    // A delay of portMAX_DELAY is a delay, not a suspension, as on FreeRTOS.
    me->state = kind == WaitKind::Suspend ? TaskRunState::Suspended : TaskRunState::Blocked;
    me->state_since = clock_now();
    if (tracing()) trace_block(me, kind, object);
    if (kind == WaitKind::Mutex) mutex_waiter_added(object);
    if (kind == WaitKind::Mutex && deadline == portMAX_DELAY && exploring()) check_mutex_circle(me, object);

    // The idle task is never blocked, so there is always a ready task.
    switch_to(me, select_next());
    me->wait_kind = WaitKind::None;
    me->wait_object = nullptr;
    return me->wake_reason;
}

void detach_from_waits(Tcb* task) {
    if (task->wait_list != nullptr) {
        task->wait_list->remove(task);
        task->wait_list = nullptr;
        if (task->wait_kind == WaitKind::Mutex) mutex_waiter_left(task->wait_object);
    }
    if (DelayList::contains(task)) scheduler.delayed.remove(task);
    task->wake_time = portMAX_DELAY;
}

void wake(Tcb* task, WakeReason reason) {
    detach_from_waits(task);
    task->wake_reason = reason;
    task->state = TaskRunState::Ready;
    task->state_since = clock_now();
    insert_ready(task);
    Tcb* caller = thread_task;
    const bool is_outside = caller == nullptr || caller != scheduler.current;
    if (is_outside) scheduler.is_outside_wake = true;
    if (tracing()) trace_wake(task, reason, is_outside && caller == nullptr);
}

Tcb* first_waiter(const WaitList& list) {
    Tcb* best = list.head;
    for (Tcb* task = best; task != nullptr; task = WaitList::next(task)) {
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
#if configUSE_PREEMPTION
    if (!scheduler_running() || scheduler.is_forked_child) return false;
    Tcb* me = thread_task;
    if (me == nullptr || me != scheduler.current) return false;
    const bool is_outranked = scheduler.ready_bits != 0 && highest_ready_priority() > me->priority;
    if (!is_outranked && !scheduler.is_slice_due) return false;
    // Inside the tick hook: the call that processes the ticks preempts afterwards.
    if (scheduler.is_processing_ticks) return false;
    if (scheduler.hold_count > 0) {
        scheduler.is_yield_pending = true;
        return false;
    }
    // The preempted task stays where it is in its ready list: once the
    // higher task blocks, the round at its priority goes on after it.
    return take_preemption(me);
#else
    // Co-operative: the running task keeps the processor until it blocks or yields.
    return false;
#endif
}

BaseType_t higher_priority_ready() {
    const Tcb* me = scheduler.current;
    if (!scheduler_running() || me == nullptr || scheduler.ready_bits == 0) return pdFALSE;
    return highest_ready_priority() > me->priority ? pdTRUE : pdFALSE;
}

bool reschedule() {
    Tcb* me = thread_task;
    if (!scheduler_running() || scheduler.is_forked_child || me == nullptr || me != scheduler.current) return false;
    if (scheduler.ready_bits == 0 || scheduler.is_processing_ticks) return false;
    if (scheduler.hold_count > 0) {
        scheduler.is_yield_pending = true;
        return false;
    }
    Tcb* next = select_next();
    if (next == me) return false;
    switch_to(me, next);
    return true;
}

void yield_to_equals() { reschedule(); }

void hand_over_after_outside_wake() {
    scheduler.is_outside_wake = false;
    // A task readied by a thread that is not the running task: an idle
    // system hands the processor over now, as after a give by a task; a
    // running task of lower priority is preempted.
    take_over_idle_system();
    request_preemption();
}

void set_effective_priority(Tcb* task, UBaseType_t priority) {
    if (task->priority == priority) return;
    if (task->state == TaskRunState::Ready || task->state == TaskRunState::Running) {
        remove_ready(task);
        task->priority = priority;
        insert_ready(task);
    } else {
        task->priority = priority;
    }
}

void requeue_ready(Tcb* task) {
    if (task->state != TaskRunState::Ready && task->state != TaskRunState::Running) return;
    remove_ready(task);
    insert_ready(task);
}

void hold_scheduler() { scheduler.hold_count++; }

bool release_scheduler() {
    scheduler.hold_count--;
    if (scheduler.hold_count > 0) return false;
    const bool was_pending = scheduler.is_yield_pending;
    scheduler.is_yield_pending = false;
    // A switch asked for while held is made now, round robin like any other.
    if (was_pending) {
        reschedule();
        return true;
    }
    return preempt_if_needed();
}

bool scheduler_held() { return scheduler.hold_count > 0; }
bool scheduler_suspended_all() { return scheduler.suspend_all_count > 0; }
void set_suspend_all(int delta) { scheduler.suspend_all_count += delta; }


} // namespace host_rtos
