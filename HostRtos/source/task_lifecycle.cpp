// The life of a task's thread: its first turn, its end after deletion, and the
// reclaim of its record by the idle task.
//
// A deleted task's thread leaves through a long jump back to the start of its
// body: nothing on its stack runs again, as on the device, where a deleted
// task simply never gets the processor back.
#include "scheduler_state.h"
#include "trace.h"

#include <csetjmp>
#include <cstdio>
#include <unistd.h>

namespace host_rtos {

namespace {

// Signalled when the thread of a task deleted by another has left.
pthread_cond_t thread_left = PTHREAD_COND_INITIALIZER;

thread_local jmp_buf* thread_exit_point = nullptr;

[[noreturn]] void leave_thread() {
    jmp_buf* exit_point = thread_exit_point;
    unlock();
    longjmp(*exit_point, 1);
}

} // namespace

void leave_deleted_thread(Tcb* me) {
    me->thread_gone = true;
    pthread_cond_broadcast(&thread_left);
    leave_thread();
}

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

void add_task(Tcb* task) {
    scheduler.all.push_back(task);
    scheduler.task_count++;
    task->state = TaskRunState::Ready;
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
    // Waiting for the thread to leave makes the record reclaimable at once
    // and keeps the deleted task from running alongside the caller.
    pthread_cond_signal(&task->wake);
    while (!task->thread_gone) pthread_cond_wait(&thread_left, &scheduler_mutex);
}

void exit_current_task() {
    Tcb* me = thread_task;
    me->thread_gone = true;
    make_current(select_next());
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
            release_task_memory(task);
        }
        task = next;
    }
}

} // namespace host_rtos
