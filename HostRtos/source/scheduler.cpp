// The scheduler: which task holds the processor, and the hand-over.
//
// Every task is a thread parked on its own condition variable until it is
// `current`. A switch makes another task current, signals it and parks the
// caller, all under the one scheduler lock, so exactly one task runs at a
// time and only inside RTOS calls can the processor change hands.
#include "scheduler.h"

#include "clock.h"
#include "heap.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace host_rtos {

static_assert(configMAX_PRIORITIES <= 32, "the ready bitmap has 32 bits");

namespace {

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

pthread_mutex_t scheduler_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t main_wake = PTHREAD_COND_INITIALIZER;
// Signalled when the thread of a task deleted by another has left.
pthread_cond_t thread_left = PTHREAD_COND_INITIALIZER;
constinit Scheduler scheduler {};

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
    if (list.empty()) scheduler.ready_bits &= ~(1u << task->priority);
}

UBaseType_t highest_ready_priority() { return 31u - static_cast<UBaseType_t>(__builtin_clz(scheduler.ready_bits)); }

Tcb* pop_highest_ready() {
    Tcb* task = scheduler.ready[highest_ready_priority()].head;
    remove_ready(task);
    return task;
}

void insert_delayed(Tcb* task) {
    Tcb* position = scheduler.delayed.head;
    while (position != nullptr && position->wake_time <= task->wake_time) position = DelayList::next(position);
    scheduler.delayed.insert_before(position, task);
}

void process_deadlines() {
    if (scheduler.delayed.empty()) return;
    const TickType_t now = clock_now();
    while (!scheduler.delayed.empty() && scheduler.delayed.head->wake_time <= now) {
        wake(scheduler.delayed.head, WakeReason::Timeout);
    }
}

// The calling thread's task was deleted while parked: it leaves for good.
[[noreturn]] void leave_deleted_thread(Tcb* me);

// Parks the caller until it is current again.
void wait_until_current(Tcb* me) {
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

void switch_to(Tcb* me, Tcb* next) {
    make_current(next);
    wait_until_current(me);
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

thread_local jmp_buf* thread_exit_point = nullptr;

[[noreturn]] void leave_thread() {
    jmp_buf* exit_point = thread_exit_point;
    unlock();
    longjmp(*exit_point, 1);
}

void leave_deleted_thread(Tcb* me) {
    me->thread_gone = true;
    pthread_cond_broadcast(&thread_left);
    leave_thread();
}

void on_fork_prepare() {
    lock();
    heap_lock();
}

void on_fork_parent() {
    heap_unlock();
    unlock();
}

void on_fork_child() {
    scheduler.is_forked_child = true;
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
    lock();
    scheduler.is_ended = true;
    unlock();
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

__attribute__((noinline)) void sample_stack(Tcb* task) {
    const auto sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (task->stack_top != 0 && sp < task->stack_lowest) task->stack_lowest = sp;
}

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
    return ticks >= portMAX_DELAY - now ? portMAX_DELAY - 1 : now + ticks;
}

WakeReason block(WaitList* list, TickType_t deadline, WaitKind kind, void* object) {
    Tcb* me = thread_task;
    // Only a task can wait, and only while the scheduler runs and is not held.
    HOST_RTOS_ASSERT_LOCKED(me != nullptr && scheduler_running());
    HOST_RTOS_ASSERT_LOCKED(scheduler.hold_count == 0);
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
    if (deadline != portMAX_DELAY) insert_delayed(me);
    const bool is_suspension = kind == WaitKind::Suspend || (list == nullptr && deadline == portMAX_DELAY);
    me->state = is_suspension ? TaskRunState::Suspended : TaskRunState::Blocked;
    if (kind == WaitKind::Mutex) mutex_waiter_added(object);

    // The idle task is never blocked, so there is always a ready task.
    switch_to(me, pop_highest_ready());
    me->wait_kind = WaitKind::None;
    me->wait_object = nullptr;
    return me->wake_reason;
}

void wake(Tcb* task, WakeReason reason) {
    if (task->wait_list != nullptr) {
        task->wait_list->remove(task);
        task->wait_list = nullptr;
        if (task->wait_kind == WaitKind::Mutex) mutex_waiter_left(task->wait_object);
    }
    if (DelayList::contains(task)) scheduler.delayed.remove(task);
    task->wake_time = portMAX_DELAY;
    task->wake_reason = reason;
    push_ready(task, false);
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
    if (!scheduler_running() || scheduler.is_forked_child || scheduler.ready_bits == 0) return false;
    Tcb* me = thread_task;
    if (me == nullptr || me != scheduler.current) {
        // A thread that is not a task readied one: an idle system must look again.
        if (scheduler.current == scheduler.idle && scheduler.idle != nullptr) pthread_cond_signal(&scheduler.idle->wake);
        return false;
    }
    if (highest_ready_priority() <= me->priority) return false;
    if (scheduler.hold_count > 0) {
        scheduler.is_yield_pending = true;
        return false;
    }
    // A preempted task keeps its turn: it goes back first among its equals.
    push_ready(me, true);
    switch_to(me, pop_highest_ready());
    return true;
}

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
    push_ready(me, false);
    switch_to(me, pop_highest_ready());
}

void set_effective_priority(Tcb* task, UBaseType_t priority) {
    if (task->priority == priority) return;
    if (task->state == TaskRunState::Ready) {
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
    if (scheduler.hold_count > 0) return false;
    const bool was_pending = scheduler.is_yield_pending;
    scheduler.is_yield_pending = false;
    if (preempt_if_needed()) return true;
    if (was_pending && thread_task != nullptr && thread_task == scheduler.current && scheduler.ready_bits != 0 &&
        highest_ready_priority() >= thread_task->priority) {
        yield_to_equals();
        return true;
    }
    return false;
}

bool scheduler_held() { return scheduler.hold_count > 0; }
bool scheduler_suspended_all() { return scheduler.suspend_all_count > 0; }
void set_suspend_all(int delta) { scheduler.suspend_all_count += delta; }

void suspend_task(Tcb* task) {
    if (task->state == TaskRunState::Ready) {
        remove_ready(task);
    } else if (task->state == TaskRunState::Blocked) {
        if (task->wait_list != nullptr) {
            task->wait_list->remove(task);
            task->wait_list = nullptr;
            if (task->wait_kind == WaitKind::Mutex) mutex_waiter_left(task->wait_object);
        }
        if (DelayList::contains(task)) scheduler.delayed.remove(task);
        task->wake_time = portMAX_DELAY;
        task->wake_reason = WakeReason::None;
    } else {
        return;
    }
    task->state = TaskRunState::Suspended;
    task->wait_kind = WaitKind::Suspend;
    task->wait_object = nullptr;
}

void add_task(Tcb* task) {
    scheduler.all.push_back(task);
    scheduler.task_count++;
    push_ready(task, false);
}

void delete_task(Tcb* task) {
    if (task->state == TaskRunState::Deleted) return;
    if (task->state == TaskRunState::Ready) remove_ready(task);
    if (task->wait_list != nullptr) {
        task->wait_list->remove(task);
        task->wait_list = nullptr;
        if (task->wait_kind == WaitKind::Mutex) mutex_waiter_left(task->wait_object);
    }
    if (DelayList::contains(task)) scheduler.delayed.remove(task);
    task->state = TaskRunState::Deleted;
    if (task == thread_task && task == scheduler.current) {
        if (scheduler.is_forked_child) {
            // Nothing else can run in a child process: it ends here.
            fflush(nullptr);
            _exit(0);
        }
        exit_current_task();
    }
    task->delete_requested = true;
    if (scheduler.is_forked_child) return;  // the task has no thread here
    // The running task, deleted from a thread that is not a task, leaves at its next RTOS call.
    if (task == scheduler.current) return;
    // Waiting for the thread to leave makes the record reclaimable at once
    // and keeps the deleted task from running alongside the caller.
    pthread_cond_signal(&task->wake);
    while (!task->thread_gone) pthread_cond_wait(&thread_left, &scheduler_mutex);
}

void exit_current_task() {
    Tcb* me = thread_task;
    me->thread_gone = true;
    make_current(pop_highest_ready());
    leave_thread();
}

void reclaim_deleted_tasks() {
    Tcb* task = scheduler.all.head;
    while (task != nullptr) {
        Tcb* next = TaskList::next(task);
        if (task->state == TaskRunState::Deleted && task->thread_gone) {
            scheduler.all.remove(task);
            scheduler.task_count--;
            orphan_held_mutexes(task);
            pthread_cond_destroy(&task->wake);
            vPortFree(task->stack);
            vPortFree(task);
        }
        task = next;
    }
}

// Body of every task thread: waits for its first turn, runs the task function
// and ends the task when it returns. A deleted task's thread comes back here
// through thread_exit_point and ends without running anything else.
void* task_thread(void* argument) {
    auto* task = static_cast<Tcb*>(argument);
    thread_task = task;
    jmp_buf exit_point;
    thread_exit_point = &exit_point;
    if (setjmp(exit_point) == 0) {
        lock();
        task->stack_top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        task->stack_lowest = task->stack_top;
        wait_until_current(task);
        unlock();
        task->code(task->parameter);
        vTaskDelete(nullptr);
    }
    thread_task = nullptr;
    return nullptr;
}

// The idle task: reclaims deleted tasks, hands the processor to any ready
// task, and otherwise sleeps until the next deadline (or, on the virtual
// clock, jumps to it). With no deadline at all nothing can ever run again.
void idle_main(void*) {
    lock();
    Tcb* me = thread_task;
    for (;;) {
        reclaim_deleted_tasks();
        process_deadlines();
        if (scheduler.ready_bits != 0) {
            push_ready(me, false);
            switch_to(me, pop_highest_ready());
            continue;
        }
        if (scheduler.delayed.empty()) report_deadlock();
        const TickType_t next_deadline = scheduler.delayed.head->wake_time;
        if (clock_is_virtual()) {
            clock_skip_to(next_deadline);
        } else {
            const timespec until = clock_real_time_of(next_deadline);
            pthread_cond_timedwait(&me->wake, &scheduler_mutex, &until);
        }
    }
}

void start_scheduler(TaskHandle_t idle) {
    pthread_once(&fork_handlers_once, register_fork_handlers);
    atexit(end_at_exit);
    lock();
    scheduler.idle = idle;
    clock_start();
    scheduler.is_started = true;
    make_current(pop_highest_ready());
    while (!scheduler.is_ended) pthread_cond_wait(&main_wake, &scheduler_mutex);
    unlock();
}

void end_scheduler() {
    lock();
    scheduler.is_ended = true;
    scheduler.current = nullptr;
    pthread_cond_signal(&main_wake);
    Tcb* me = thread_task;
    if (me != nullptr) {
        // The ending task never runs again; its thread stays parked until the process exits.
        me->state = TaskRunState::Suspended;
        me->wait_kind = WaitKind::Suspend;
        for (;;) pthread_cond_wait(&me->wake, &scheduler_mutex);
    }
    unlock();
}

} // namespace host_rtos
