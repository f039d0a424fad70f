// The life of a task: its registration, its deletion and the reclaim of its
// record, at once for a task deleted by another, by the idle task for one
// that ended itself. Its thread comes from thread_pool.
#include "scheduler_state.h"

#include "clock.h"
#include "trace.h"

#include "thread_pool.h"

#include <cstdio>
#include <unistd.h>

namespace host_rtos {

void add_task(Tcb* task) {
    scheduler.all.push_back(task);
    scheduler.task_count++;
    task->state = TaskRunState::Ready;
    task->state_since = clock_now();
    insert_ready(task);
    if (tracing()) trace_task_created(task);
}

void suspend_task(Tcb* task) {
    if (task->state == TaskRunState::Ready) {
        remove_ready(task);
    } else if (task->state == TaskRunState::Blocked) {
        detach_from_waits(task);
        task->wake_reason = WakeReason::None;
    } else {
        return;
    }
    task->state = TaskRunState::Suspended;
    task->wait_kind = WaitKind::Suspend;
    task->wait_object = nullptr;
}

void delete_task(Tcb* task) {
    if (task->state == TaskRunState::Deleted) return;
    if (task->state == TaskRunState::Ready || task->state == TaskRunState::Running) remove_ready(task);
    detach_from_waits(task);
    task->state = TaskRunState::Deleted;
    if (tracing()) trace_task_deleted(task);
    if (task == thread_task && task == scheduler.current) {
        if (scheduler.is_forked_child) {
            // Nothing else can run in a child process: it ends here.
            fflush(nullptr);
            _exit(0);
        }
        exit_current_task();
    }
    // The running task, deleted from a thread that is not a task, leaves at
    // its next RTOS call; its record waits for the idle task, as if it had
    // deleted itself.
    if (task == scheduler.current && !scheduler.is_forked_child) {
        task->delete_requested.store(true, std::memory_order_relaxed);
        return;
    }
    // Any other task is gone before vTaskDelete returns, as on FreeRTOS: its
    // parked thread loses it at once and never looks at the record again (in
    // a forked child it has no thread), so the record leaves the task list
    // and its memory is returned now; the application may reuse a static
    // task's buffers at once.
    if (!scheduler.is_forked_child) detach_worker(task);
    task->thread_gone = true;
    reclaim_task(task);
}

void exit_current_task() {
    Tcb* me = thread_task;
    // What the task held open it can never close now.
    scheduler.hold_count -= me->open_holds;
    scheduler.suspend_all_count -= me->open_suspend_alls;
    me->open_holds = 0;
    me->open_suspend_alls = 0;
    release_interrupt_mask_of_thread();
    if (scheduler.hold_count == 0) scheduler.is_yield_pending = false;
    me->thread_gone = true;
    Tcb* next = select_next();
    set_current(next);
    leave_task(me, next);
}

void end_task_if_deleted() {
    Tcb* me = thread_task;
    if (me == nullptr || !me->delete_requested.load(std::memory_order_relaxed)) return;
    // Not in a forked child (the task alone is left), nor in the middle of the
    // ticks (the tick hook's calls): the task ends at its next call then.
    if (me != scheduler.current || scheduler.is_forked_child || scheduler.is_processing_ticks) return;
    exit_current_task();
}

void lock_within_call() {
    scheduler_mutex.lock();
    scheduler.rtos_calls++;
}

void end_if_deleted() {
    Tcb* me = thread_task;
    if (me == nullptr || !me->delete_requested.load(std::memory_order_relaxed)) return;
    lock();  // ends the task
    unlock();
}

void reclaim_task(Tcb* task) {
    scheduler.all.remove(task);
    scheduler.task_count--;
    orphan_held_mutexes(task);
    release_task_memory(task);
}

void reclaim_deleted_tasks() {
    Tcb* task = scheduler.all.head;
    while (task != nullptr) {
        Tcb* next = TaskList::next(task);
        if (task->state == TaskRunState::Deleted && task->thread_gone) reclaim_task(task);
        task = next;
    }
}

} // namespace host_rtos
