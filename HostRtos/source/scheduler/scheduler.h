// Internal interface of the scheduler: the task record, the scheduler lock
// and the primitives that every RTOS object is built from (block, wake,
// preempt). Everything here is called with the scheduler lock held unless
// said otherwise.
#pragma once

#include "FreeRTOS.h"
#include "task.h"

#include "intrusive_list.h"
#include "task_extension.h"

#include <atomic>
#include <pthread.h>
#include <stdint.h>

struct tskTaskControlBlock;

namespace host_rtos {

enum class TaskRunState { Ready, Running, Blocked, Suspended, Deleted };

// What a blocked task waits for; used for priority inheritance and the deadlock report.
enum class WaitKind {
    None, Delay, Suspend, QueueSend, QueueReceive, Mutex, EventGroup,
    Notification, StreamSend, StreamReceive
};

enum class WakeReason { None, Event, Timeout, ObjectDeleted };

using Tcb = ::tskTaskControlBlock;
struct WaitList;
struct Worker;

} // namespace host_rtos

// The task record; TaskHandle_t points to it.
struct tskTaskControlBlock {
    host_rtos::ListLink<tskTaskControlBlock> all_link;    // every task until reclaimed
    host_rtos::ListLink<tskTaskControlBlock> ready_link;  // ready list of its priority
    host_rtos::ListLink<tskTaskControlBlock> delay_link;  // deadline list, sorted by wake time
    host_rtos::ListLink<tskTaskControlBlock> wait_link;   // waiters of one object

    pthread_t thread;
    host_rtos::Worker* worker;  // the thread that runs the task (thread_pool.h)

    char name[configMAX_TASK_NAME_LEN];
    UBaseType_t base_priority;
    UBaseType_t priority;  // effective: base or inherited
    host_rtos::TaskRunState state;

    TaskFunction_t code;
    void* parameter;

    // Blocking.
    host_rtos::WaitKind wait_kind;
    void* wait_object;
    host_rtos::WaitList* wait_list;
    TickType_t wake_time;  // portMAX_DELAY: no deadline
    host_rtos::WakeReason wake_reason;
    TickType_t state_since;  // tick it became ready or blocked (the wait limit)

    // Event group waits: the request and, once met, the bits seen.
    uint32_t event_wait_bits;
    bool event_wait_all;
    bool event_clear_on_exit;
    bool event_satisfied;
    uint32_t event_result;

    // Mutexes held, for priority inheritance (a list through the mutex records).
    void* held_mutexes;

    void* tls[configNUM_THREAD_LOCAL_STORAGE_POINTERS];

    // Charged stack block and the sampled use of the real thread stack.
    StackType_t* stack;
    configSTACK_DEPTH_TYPE stack_depth;
    uintptr_t stack_top;
    uintptr_t stack_lowest;

    // Deleted while running, by a thread that is not a task: it ends at its
    // next RTOS call. Set under the lock; read without it by the calls that
    // take none.
    std::atomic<bool> delete_requested;
    // Critical sections and vTaskSuspendAll the task has open (nested), all
    // of them counted in hold_count too: released when the task ends.
    int open_holds;
    int open_suspend_alls;
    bool thread_gone;       // the thread no longer touches this record

    // Notifications, numbers, aborted waits, static storage.
    host_rtos::TaskExtension extension;
};

namespace host_rtos {

// Tasks waiting on one object, in arrival order.
struct WaitList : IntrusiveList<Tcb, &Tcb::wait_link> {};

// The scheduler lock guards every RTOS object and the scheduler state.
void lock();
void unlock();

// Takes the lock for an API call: samples the caller's stack, handles
// deadlines that have passed and yields to a task of higher priority that is
// ready. Returns the calling task, or null for a thread that is not a task.
Tcb* enter();
// Releases the lock taken by enter().
inline void leave() { unlock(); }

// The task of the calling thread, or null (main, foreign threads).
Tcb* self();

bool scheduler_running();  // started and not ended
bool scheduler_started();
bool in_forked_child();

// Absolute deadline ticks from now (portMAX_DELAY stays infinite).
TickType_t deadline_after(TickType_t ticks);

// Blocks the calling task until woken, the deadline (portMAX_DELAY: none) or
// the object's deletion. list may be null (delay, suspension). The caller
// must be a task and the scheduler running (asserted).
WakeReason block(WaitList* list, TickType_t deadline, WaitKind kind, void* object);

// Readies a blocked or suspended task; removes it from its wait and deadline lists.
void wake(Tcb* task, WakeReason reason);

// The highest-priority waiter of a list (first among equals), or null.
Tcb* first_waiter(const WaitList& list);
// Wakes that waiter; returns it or null.
Tcb* wake_first(WaitList& list, WakeReason reason);
// Wakes every waiter of a list.
void wake_all(WaitList& list, WakeReason reason);

// Yields when a ready task has a higher priority than the caller (and the
// scheduler is not held). Returns true when the caller was preempted.
bool preempt_if_needed();
// pdTRUE when a ready task outranks the caller: the FromISR "task woken" answer.
BaseType_t higher_priority_ready();

// Switches to the next task of the highest ready priority, round robin (the
// caller goes on when it is that task). Returns true when it switched.
bool reschedule();
// taskYIELD: reschedule().
void yield_to_equals();
// Moves a ready task last in the round of its priority.
void requeue_ready(Tcb* task);

// Sets the effective priority of a task (repositions it when ready).
void set_effective_priority(Tcb* task, UBaseType_t priority);

// Scheduler hold (vTaskSuspendAll and critical sections).
void hold_scheduler();
// Returns true when the release yielded to another task.
bool release_scheduler();
bool scheduler_held();
bool scheduler_suspended_all();
void set_suspend_all(int delta);

// Takes a task out of whatever it waits on or its ready list and suspends it.
// Once resumed, a call it was blocked in looks again at what it waited for.
void suspend_task(Tcb* task);

// Registration of tasks (xTaskCreate), their end and their reclaim.
void add_task(Tcb* task);
void delete_task(Tcb* task);  // never returns when task is the caller
[[noreturn]] void exit_current_task();
// A task deleted by a thread that is not a task while it ran ends at its next
// RTOS call, before the call does anything: lock() and the return from a wait
// end it; the calls that take no lock ask here first. The heap functions are
// not among them: the RTOS calls them inside its own calls.
void end_if_deleted();
// With the lock held: ends the calling task when it was deleted that way.
void end_task_if_deleted();
// Takes the lock without ending a deleted caller: for a call that has already
// had effects (allocated memory) and completes them first.
void lock_within_call();
// A task ends inside critical sections: its thread lets the interrupt mask
// go as often as it holds it (scheduler_control.cpp).
void release_interrupt_mask_of_thread();
// Takes a deleted task whose thread no longer touches it off the task list
// and returns its memory.
void reclaim_task(Tcb* task);
void reclaim_deleted_tasks();

// The idle task's code.
void idle_main(void* parameter);
// Runs the scheduler in the calling thread until end_scheduler().
void start_scheduler(TaskHandle_t idle);
void end_scheduler();
// Creates the timer command queue (when missing) and the timer service task.
void start_timer_service();

Tcb* idle_task();
Tcb* current_task();
const IntrusiveList<Tcb, &Tcb::all_link>& all_tasks();
UBaseType_t task_count();

// The stack sample of the calling task, taken at every RTOS call.
void sample_stack(Tcb* task);

// Priority inheritance, kept by the mutexes: a waiter was added to or left
// the waiters of a mutex.
void mutex_waiter_added(void* mutex);
void mutex_waiter_left(void* mutex);
// The mutexes of a task whose record is reclaimed stay taken, held by nobody.
void orphan_held_mutexes(Tcb* task);
// One line about an object a task waits on, for the deadlock report.
void describe_queue(const void* queue, char* text, size_t size);

// Prints the task table to stderr and aborts (stdout flushed first).
[[noreturn]] void report_deadlock();
// Under a schedule seed: the caller, about to wait with no deadline for a
// mutex, closes a circle of tasks each waiting for a mutex the next one
// holds; then reports the deadlock (the circle and the task table) and aborts.
void check_mutex_circle(const Tcb* me, const void* mutex);
// A task has been ready, or waiting for an object, longer than the wait limit
// (HOST_RTOS_WAIT_LIMIT_MS): reports it with the task table and aborts.
[[noreturn]] void report_long_wait(const Tcb* task, TickType_t ticks, TickType_t limit);

// Describes what a task waits on, for the report.
const char* wait_kind_text(WaitKind kind);

} // namespace host_rtos

// Asserts with the scheduler lock released, so that the assertion hook may
// call back into the RTOS (its log line reads the tick count and task name).
#define HOST_RTOS_ASSERT_LOCKED(x)      \
    do {                                \
        if (!(x)) {                     \
            ::host_rtos::unlock();      \
            configASSERT(0);            \
        }                               \
    } while (0)
