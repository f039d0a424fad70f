// The life of a task: its registration, its deletion and the reclaim of its
// record by the idle task. Its thread comes from thread_pool.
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
    task->delete_requested = true;
    if (scheduler.is_forked_child) return;  // the task has no thread here
    // The running task, deleted from a thread that is not a task, leaves at its next RTOS call.
    if (task == scheduler.current) return;
    // The thread is parked: it loses its task at once, so the record can be
    // reclaimed, and it never runs the task again.
    detach_worker(task);
    task->thread_gone = true;
}

void exit_current_task() {
    Tcb* me = thread_task;
    me->thread_gone = true;
    Tcb* next = select_next();
    set_current(next);
    leave_task(me, next);
}

void reclaim_deleted_tasks() {
    Tcb* task = scheduler.all.head;
    while (task != nullptr) {
        Tcb* next = TaskList::next(task);
        if (task->state == TaskRunState::Deleted && task->thread_gone) {
            scheduler.all.remove(task);
            scheduler.task_count--;
            orphan_held_mutexes(task);
            release_task_memory(task);
        }
        task = next;
    }
}

} // namespace host_rtos
