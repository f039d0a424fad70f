// Task threads and their pool.
//
// A thread's body serves one task after the other. A task ends by a long
// jump back to the top of that body, so nothing on its stack runs again, as
// on the device, where a deleted task never gets the processor back. A thread
// whose task is deleted while it waits is not woken for it: it stays parked
// where it was, in the pool, and only leaves that old wait when it is handed
// its next task (or told to end).
#include "thread_pool.h"

#include "cpu_pinning.h"
#include "preemption.h"
#include "scheduler_state.h"

#include <cerrno>
#include <csetjmp>
#include <new>
#include <unistd.h>

namespace host_rtos {

namespace {

// Every task thread gets a real stack big enough for the C library and the
// sanitizers; the task's nominal stack is only charged to the RTOS heap.
constexpr size_t THREAD_STACK_BYTES = 8 * 1024 * 1024;

// How a thread comes back to the top of its body.
enum TopReturn { SERVE_NEXT = 1, END_THREAD = 2 };

Worker* pool = nullptr;
int pool_size = 0;

thread_local Worker* thread_worker = nullptr;
// The worker's assignment when the calling thread began its task.
thread_local uint64_t thread_assignment = 0;
thread_local jmp_buf* thread_exit_point = nullptr;

bool put_in_pool(Worker* worker) {
    // In a forked child the other threads do not exist.
    if (pool_size >= MAX_POOLED_WORKERS || scheduler.is_forked_child) return false;
    worker->next_pooled = pool;
    pool = worker;
    pool_size++;
    return true;
}

Worker* take_from_pool() {
    if (pool == nullptr || scheduler.is_forked_child) return nullptr;
    Worker* worker = pool;
    pool = worker->next_pooled;
    worker->next_pooled = nullptr;
    pool_size--;
    return worker;
}

// Waits for the turns of the thread's tasks and runs them; returns when the
// thread is to end. The frame of this function is the top of every task's stack.
void serve(Worker* worker) {
    for (;;) {
        await_turn(scheduler_mutex, worker->parker);
        prepare_to_park(worker->parker);
        if (worker->is_exiting) {
            unlock();
            return;
        }
        Tcb* task = worker->task;
        if (task == nullptr || scheduler.current != task) {
            unlock();
            continue;
        }
        // A task's first turn: the thread-local state is the new task's alone.
        thread_task = task;
        thread_assignment = worker->assignment;
        errno = 0;
        prepare_thread_for_task();
        task->stack_top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        task->stack_lowest = task->stack_top;
        // Deleted by a thread that is not a task before it ever ran.
        end_task_if_deleted();
        unlock();
        task->code(task->parameter);
        vTaskDelete(nullptr);
    }
}

void* worker_main(void* argument) {
    auto* const worker = static_cast<Worker*>(argument);
    thread_worker = worker;
    worker->thread_id.store(static_cast<int>(gettid()), std::memory_order_release);
    jmp_buf exit_point;
    thread_exit_point = &exit_point;
    if (setjmp(exit_point) != END_THREAD) serve(worker);
    thread_task = nullptr;
    thread_worker = nullptr;
    delete worker;
    return nullptr;
}

bool start_thread(Worker* worker) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, THREAD_STACK_BYTES);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    set_task_cpu(&attributes);
    const bool is_created = pthread_create(&worker->thread, &attributes, worker_main, worker) == 0;
    pthread_attr_destroy(&attributes);
    return is_created;
}

[[noreturn]] void return_to_top(TopReturn how) {
    jmp_buf* exit_point = thread_exit_point;
    longjmp(*exit_point, how);
}

} // namespace

bool attach_worker(Tcb* task) {
    Worker* worker = take_from_pool();
    if (worker == nullptr) {
        worker = new (std::nothrow) Worker {};
        if (worker == nullptr) return false;
        worker->task = task;
        if (!start_thread(worker)) {
            delete worker;
            return false;
        }
    }
    worker->task = task;
    worker->assignment++;
    task->worker = worker;
    task->thread = worker->thread;
    return true;
}

void detach_worker(Tcb* task) {
    Worker* worker = task->worker;
    task->worker = nullptr;
    worker->task = nullptr;
    worker->assignment++;
    if (!put_in_pool(worker)) {
        worker->is_exiting = true;
        unpark(worker->parker);
    }
}

void leave_task(Tcb* me, Tcb* next) {
    Worker* worker = me->worker;
    me->worker = nullptr;
    worker->task = nullptr;
    worker->assignment++;
    const bool is_pooled = put_in_pool(worker);
    prepare_to_park(worker->parker);
    thread_task = nullptr;
    // From here on the worker may be handed its next task at any moment.
    if (!hand_over(next->worker->parker)) unlock();
    return_to_top(is_pooled ? SERVE_NEXT : END_THREAD);
}

void pin_workers() {
    for (Tcb* task = scheduler.all.head; task != nullptr; task = TaskList::next(task)) {
        if (task->worker != nullptr) pin_task_thread(task->thread);
    }
    for (Worker* worker = pool; worker != nullptr; worker = worker->next_pooled) pin_task_thread(worker->thread);
}

bool is_task_detached() { return thread_worker != nullptr && thread_worker->assignment != thread_assignment; }

void leave_detached_task() {
    Worker* worker = thread_worker;
    thread_task = nullptr;
    const bool is_ending = worker->is_exiting;
    // The turn that woke the thread (its next task's, if any) is taken up
    // again at the top, where it takes the lock anew.
    worker->parker.word.store(PARK_WOKEN, std::memory_order_release);
    unlock();
    return_to_top(is_ending ? END_THREAD : SERVE_NEXT);
}

} // namespace host_rtos
