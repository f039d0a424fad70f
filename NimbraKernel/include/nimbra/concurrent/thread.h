/*
 * Threads: the kernel's handle on one RTOS task.
 *
 * Allocate a Thread, configure it while it is stopped (name, stack size,
 * priority, affinity, main function, state callback), start it, then join
 * it and free it. States: STOPPED -> STARTING (in thread_start, caller's
 * task) -> RUNNING (new task, before the main function) -> STOPPED (new
 * task, after it). A thread may be started again once thread_join returned
 * ERROR_NONE.
 *
 * Every setter requires the stopped state; misuse (null arguments, the wrong
 * state, joining oneself, freeing a running thread) ends the process through
 * a fatal check. Every getter except thread_get_current takes the thread's
 * lock; the state callback and the main function run without it.
 */
#ifndef NIMBRA_CONCURRENT_THREAD_H
#define NIMBRA_CONCURRENT_THREAD_H

#include "nimbra/error.h"

#include <FreeRTOS.h>
#include <task.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ThreadState {
    THREAD_STATE_STOPPED = 0,
    THREAD_STATE_STARTING = 1,
    THREAD_STATE_RUNNING = 2
} ThreadState;

/* The task body; its result is kept as the thread's return code. */
typedef int32_t (*ThreadMainFunction)(void* context);

/*
 * Told of every state change. STARTING is heard in the task that called
 * thread_start, RUNNING and STOPPED in the new task (STOPPED in the caller's
 * task when the task cannot be created), so it must be safe in both.
 */
typedef void (*ThreadStateCallback)(ThreadState state, void* context);

typedef struct Thread Thread;

/* The RTOS tick count (1 tick = 1 ms). */
static inline TickType_t get_ticks(void) {
    return xTaskGetTickCount();
}

/* Blocks the calling task for `ticks` ticks; 0 only yields the processor. */
static inline void delay_ticks(TickType_t ticks) {
    vTaskDelay(ticks);
}

/*
 * A stopped thread named "unnamed", 4096 bytes of stack, priority 4,
 * affinity -1, without main function or callback. Null when out of memory.
 */
Thread* thread_alloc(void);

/* thread_alloc with name, stack size, main function and affinity set. Null when out of memory. */
Thread* thread_alloc_full(const char* name, uint16_t stack_size, ThreadMainFunction function, void* context,
                          int64_t affinity);

/* Releases a stopped thread whose task has ended (after thread_join returned ERROR_NONE). */
void thread_free(Thread* thread);

/* Copies `name` (not null); the RTOS keeps at most 15 characters of it as the task name. */
void thread_set_name(Thread* thread, const char* name);

/* Stack size in bytes, 1 to 65535; the task gets stack_size / 8 stack words (/ 4 on a 32-bit device). */
void thread_set_stack_size(Thread* thread, size_t stack_size);

/* Core affinity; -1 is the default. Every value creates the task the same way on this platform. */
void thread_set_affinity(Thread* thread, int64_t affinity);

/* The task body and its argument; `function` must not be null. */
void thread_set_main_function(Thread* thread, ThreadMainFunction function, void* context);

/* RTOS priority, 0 to 9; a higher one fails the RTOS assertion in thread_start. */
void thread_set_priority(Thread* thread, uint32_t priority);

/* Sets or replaces the state callback; `callback` must not be null (it cannot be removed). */
void thread_set_state_callback(Thread* thread, ThreadStateCallback callback, void* context);

ThreadState thread_get_state(Thread* thread);

/*
 * Creates the task. The thread must be stopped and have a main function.
 * The new task may already be running, or finished, when this returns.
 * Returns ERROR_NONE, or ERROR_UNDEFINED when the RTOS cannot create the
 * task (the thread is then stopped again).
 */
error_t thread_start(Thread* thread);

/*
 * Waits until the thread's task has ended, checking every `pollInterval`
 * ticks (pass at least 1: 0 only yields, which a lower-priority thread never
 * gets to use). Returns ERROR_NONE at once for a thread without a task, or
 * ERROR_TIMEOUT when more than `timeout` ticks have passed; the thread keeps
 * running then. A thread cannot join itself.
 */
error_t thread_join(Thread* thread, TickType_t timeout, TickType_t pollInterval);

/* The running task, or null when the thread has no task. */
TaskHandle_t thread_get_task_handle(Thread* thread);

/* Result of the last main function run; the thread must be stopped. */
int32_t thread_get_return_code(Thread* thread);

/* The least free stack the task has had so far, in bytes; the thread must be running. */
uint64_t thread_get_stack_space(Thread* thread);

/* The Thread that started the calling task, or null in any other task. */
Thread* thread_get_current(void);

#ifdef __cplusplus
}
#endif

#endif
