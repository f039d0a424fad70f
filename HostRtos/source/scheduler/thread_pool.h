// The threads that run tasks. A thread whose task is deleted parks in a small
// pool and is handed the next task created, so creating and deleting a task
// costs a hand-over, not a thread. Everything here is called with the
// scheduler lock held unless said otherwise.
#pragma once

#include "handover.h"
#include "scheduler.h"

#include <pthread.h>

#include <atomic>

namespace host_rtos {

// One thread that runs tasks, one after the other.
struct Worker {
    Parker parker;          // where the thread waits for its turn
    pthread_t thread;
    std::atomic<int> thread_id;  // the kernel's id of the thread (for the preemption signal)
    Tcb* task;              // the task it runs; null while pooled
    uint64_t assignment;    // changes whenever the thread gets or loses a task
    Worker* next_pooled;
    bool is_exiting;        // the pool is full: the thread ends
};

// Gives a new task a thread, from the pool or newly made (pinned as
// cpu_pinning says). The thread waits for the task's first turn. Returns
// false when no thread can be made.
bool attach_worker(Tcb* task);

// Takes the thread from a task that is not running (it was deleted while it
// waited): the thread abandons whatever the task was waiting in and goes to
// the pool, or ends when the pool is full.
void detach_worker(Tcb* task);

// The running task's own thread gives its task up for good: the thread goes
// to the pool (or ends), the processor and the lock go to next, which the
// caller has made current. Nothing on the task's stack runs again.
[[noreturn]] void leave_task(Tcb* me, Tcb* next);

// Pins every task thread made so far, in use or pooled (cpu_pinning.h).
void pin_workers();

// True when the calling thread's task was taken from it while it was parked.
bool is_task_detached();
// The calling thread leaves the task it was parked in (its task was taken):
// it goes on with its next task, or ends.
[[noreturn]] void leave_detached_task();

// The most threads the pool keeps; a thread beyond them ends with its task.
constexpr int MAX_POOLED_WORKERS = 16;

} // namespace host_rtos
