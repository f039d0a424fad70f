/*
 * The host RTOS: the FreeRTOS API (FreeRTOS.h, task.h, queue.h, semphr.h,
 * event_groups.h, timers.h, stream_buffer.h, message_buffer.h) implemented on
 * POSIX threads, plus the few calls of its own declared here. README.md lists
 * what of the FreeRTOS API it provides and what it does not.
 *
 * Scheduling model
 * - Every task is a POSIX thread with an ordinary thread stack, but only one
 *   task runs at a time. The running task is the highest-priority ready task;
 *   among equal priorities the one that became ready first. There is no time
 *   slicing: a task keeps the processor until it blocks, yields or is
 *   preempted.
 * - A task readied by the running task's own call (a give, a send, setting
 *   event bits, a resume, a priority change, a delete, a task creation) runs
 *   inside that call when its priority is higher.
 * - A task readied by time (a delay ending, a timeout, a timer expiring)
 *   takes the processor at the running task's next RTOS call, never
 *   asynchronously. No signals are used, so the C library (stdio, malloc) is
 *   safe to call from any task.
 * - One tick is 1 ms. Ticks follow the monotonic clock by default, counted
 *   from vTaskStartScheduler. With the virtual clock the time in which every
 *   task is blocked is skipped: the clock moves straight to the next
 *   deadline, while time that tasks spend running passes as usual.
 * - An idle system sleeps until its next deadline; it does not spin.
 * - When every task is blocked with no deadline and no timer is active,
 *   nothing can run again: the task table is printed to stderr and the
 *   process aborts (deadlock report) instead of hanging.
 * - Objects (queues, semaphores, mutexes, event groups, timers) can be created
 *   and used without blocking before the scheduler starts, also during static
 *   initialisation. Blocking before the scheduler runs fails the assertion.
 * - pcTaskGetName(NULL) and xTaskGetCurrentTaskHandle() give NULL in a thread
 *   that is not a task (main, a foreign thread). Such threads may call every
 *   function that does not block; a task they ready runs at the running
 *   task's next RTOS call. The deadlock report does not count on them.
 * - A process forked from a task holds that task alone. There it keeps its
 *   name and handle and may use every function that does not block; no other
 *   task runs, and a wait with a timeout simply times out.
 * - FromISR forms never switch tasks, not even on entry, so a handler's calls
 *   in a row all happen first. Called from a task, the tasks they ready run
 *   at portYIELD_FROM_ISR or the task's next RTOS call; called from a thread
 *   that is not a task (a simulated interrupt), at the running task's next
 *   RTOS call.
 * - A task waiting for a notification is blocked, also without a timeout, so
 *   vTaskResume does not end its wait; vTaskSuspend does (as on FreeRTOS).
 *   xTaskAbortDelay ends any blocked task's wait as if its time were up.
 * - Stream and message buffers have one writer and one reader: a second task
 *   waiting on the same end fails the assertion. Their waits, like those of
 *   every object, leave the task's notifications alone.
 * - A queue or semaphore in a queue set announces its items to the set
 *   instead of waking its own receivers.
 * - Every object can also live in the application's memory (the static
 *   creation functions, offered whatever configSUPPORT_STATIC_ALLOCATION
 *   says). The idle and timer service tasks always come from the RTOS heap:
 *   vApplicationGetIdleTaskMemory and vApplicationGetTimerTaskMemory are
 *   never called.
 * - The task table (uxTaskGetSystemState, vTaskListTasks) lists tasks in the
 *   order of creation; there are no run-time statistics.
 */
#ifndef HOST_RTOS_H
#define HOST_RTOS_H

#include "FreeRTOS.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Selects the virtual clock. Call before vTaskStartScheduler; a later call
 * fails the assertion. Ticks then stay exact for tests with timeouts, whatever
 * the load of the machine.
 */
void vHostRtosUseVirtualClock(void);

/* pdTRUE when the virtual clock is selected. */
BaseType_t xHostRtosIsVirtualClock(void);

/*
 * Test hook of the RTOS heap, for out-of-memory tests: while a hook is set,
 * pvPortMalloc calls it (outside the heap's lock, from whichever thread
 * allocates) before each allocation and returns NULL, as an exhausted heap
 * would, when it answers pdTRUE. NULL removes the hook.
 */
void vHostRtosSetHeapFailureHook(BaseType_t (*xRefuse)(size_t xWantedSize));

#ifdef __cplusplus
}
#endif

#endif
