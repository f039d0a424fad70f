/*
 * The host RTOS: the FreeRTOS API (FreeRTOS.h, task.h, queue.h, semphr.h,
 * event_groups.h, timers.h, stream_buffer.h, message_buffer.h) implemented on
 * POSIX threads, plus the few calls of its own declared here. README.md lists
 * what of the FreeRTOS API it provides and what it does not.
 *
 * Scheduling model
 * - Every task is a POSIX thread with an ordinary thread stack, but only one
 *   task runs at a time. The running task is the highest-priority ready task.
 *   Tasks of equal priority take turns as on FreeRTOS: the running task stays
 *   in the ready list of its priority, every switch takes the next task of
 *   the highest ready priority round robin, and a task that becomes ready
 *   (readied, created, its priority changed) goes last in that round. So a
 *   task preempted by a higher one does not resume before its equals once the
 *   higher one blocks. With configUSE_TIME_SLICING 1 (and preemption) a tick
 *   that passes while another task of the running one's priority is ready
 *   ends the running task's turn; with 0 (the platform's setting) a task
 *   keeps the processor until it blocks, yields or is preempted.
 * - Lowering its own priority, a task yields to the tasks ready at its new
 *   priority or above (round robin). uxTaskPriorityGet gives the priority in
 *   use: the inherited one while a mutex holder inherits.
 * - Priority inheritance as on FreeRTOS: a task waiting for a mutex lends its
 *   priority to the holder (and down a chain of holders that wait on further
 *   mutexes); the holder keeps it until it holds no mutex at all. A waiter
 *   that gives up lowers the holder only when the holder holds that one mutex.
 * - A task readied by the running task's own call (a give, a send, setting
 *   event bits, a resume, a priority change, a delete, a task creation) runs
 *   inside that call when its priority is higher.
 * - Preemption at the tick (configUSE_PREEMPTION 1, the platform's
 *   setting): a task of higher priority readied by time (a delay ending, a
 *   timeout, a timer expiring) or by a thread that is not a task takes the
 *   processor within the same tick, whatever the running task does, also
 *   when it computes or busy-waits without RTOS calls. Inside a critical
 *   section or while the scheduler is suspended the switch waits for its
 *   end. With configUSE_PREEMPTION 0 scheduling is co-operative, as on
 *   FreeRTOS: the running task keeps the processor until it blocks or
 *   yields, also when its own call readies a task of higher priority.
 * - Preemption happens at safe points only. A thread standing in for the
 *   tick interrupt sends the running task's thread a signal (SIGSYS); the
 *   handler switches tasks only when the interrupted point is in the
 *   program's own code (not the C library, the C++ runtime, a sanitizer's
 *   runtime or the host RTOS), and otherwise the signal comes again 50 us
 *   later. So a task is never switched away holding a lock of the C library
 *   (malloc, stdio, locale, the loader), and stdio and malloc stay safe in
 *   every task. A task that spends nearly all its time inside the C library
 *   is preempted late; one preempted inside a function-local static's
 *   initialiser or a C-library callback keeps that guard or lock until it
 *   runs again. A sanitizer runtime linked into the program itself (clang's
 *   default) is told apart by the program's symbol table; without one
 *   tasks switch only at RTOS calls (stderr says so). The program must
 *   leave SIGSYS to the host RTOS (SIGURG under the thread sanitizer, which
 *   delivers it only at a function it intercepts: a loop that calls none is
 *   not preempted there).
 * - Ticks are processed one after the other, each once, also when the clock
 *   has moved on by several: the tasks whose deadline a tick is are readied in
 *   order, and with configUSE_TICK_HOOK the application's
 *   vApplicationTickHook() is called once per tick, as inside the tick
 *   interrupt: in the thread of the running task, which it interrupts (at a
 *   safe point), or of the idle task; it runs to its end before any task
 *   runs, and the tasks it readies (FromISR functions) run after it, highest
 *   priority first. A critical section holds the hook back, vTaskSuspendAll
 *   does not. With the hook an idle system wakes, or on the virtual clock
 *   steps, one tick at a time, as a tick interrupt would.
 * - Timer commands given by the timer service task itself (from a timer
 *   callback or a pended function) never wait for room in its command queue:
 *   when the queue is full the command is carried out at once. The service
 *   task runs one due callback, then the commands queued meanwhile. Expiry
 *   times saturate below portMAX_DELAY like task deadlines.
 * - One tick is 1 ms. Ticks follow the monotonic clock by default, counted
 *   from vTaskStartScheduler. The virtual clock does not follow the wall
 *   clock: the time in which every task is blocked is skipped (the clock
 *   moves straight to the next deadline), and a task that computes moves it
 *   by one tick for each tick period of CPU time it uses in one turn on the
 *   processor (sampled every tick period; a switch starts a new turn). So a
 *   busy-wait on xTaskGetTickCount() ends, and runs whose tasks compute for
 *   less than a tick between blocking are exactly deterministic.
 * - An idle system sleeps until its next deadline; it does not spin.
 * - When every task is blocked with no deadline and no timer is active,
 *   nothing can run again: the task table is printed to stderr and the
 *   process aborts (deadlock report) instead of hanging.
 * - Objects (queues, semaphores, mutexes, event groups, timers) can be created
 *   and used without blocking before the scheduler starts, also during static
 *   initialisation. Blocking before the scheduler runs fails the assertion.
 * - A task deleted by another task is off every list and its memory is
 *   returned before vTaskDelete returns, as on FreeRTOS; only a task that
 *   deletes itself (or returns) waits for the idle task. The running task,
 *   deleted by a thread that is not a task, ends at its next RTOS call of any
 *   kind (heap functions aside), before that call does anything; critical
 *   sections and vTaskSuspendAll it left open are closed.
 * - pcTaskGetName(NULL) and xTaskGetCurrentTaskHandle() give NULL in a thread
 *   that is not a task (main, a foreign thread). Such threads may call every
 *   function that does not block (the FromISR forms as an interrupt would,
 *   portYIELD_FROM_ISR not needed); a task they ready runs at once when it
 *   outranks the running task (preemption) or the system is idle. Their
 *   critical sections (taskENTER_CRITICAL_FROM_ISR too) mask interrupts:
 *   they exclude the critical sections of tasks and of other such threads,
 *   but do not hold the scheduler, so tasks go on blocking and waking. The
 *   deadlock report does not count on them.
 * - Starvation warning: when a task computes for more than a threshold
 *   (default 100 ms of its thread's CPU time) without an RTOS call while a
 *   task of higher priority is ready and cannot preempt it (a critical
 *   section or a suspended scheduler, co-operative scheduling, or no safe
 *   point reached), one line on stderr names both tasks and the reason.
 *   vHostRtosSetStarvationWarning or the environment variable
 *   HOST_RTOS_STARVATION_MS sets the threshold (0: off).
 * - Trace: with the environment variable HOST_RTOS_TRACE=path at
 *   vTaskStartScheduler, or vHostRtosStartTrace(path), the scheduler writes a
 *   Chrome trace-event JSON file (opens in Perfetto or chrome://tracing): a
 *   track per task with a slice for each time it runs, task switches with
 *   their reason, creation and deletion, blocking and waking on each object
 *   (queues by their registry name), timer callbacks, and wake-ups by threads
 *   that are not tasks. vHostRtosStopTrace (or the process's exit, or the
 *   deadlock report) completes the file. It is a JSON array of whole events,
 *   written out at least every 100 ms and when a fatal signal (a failed
 *   assertion's abort, a crash) ends the process: the file of a program
 *   killed or crashed loads as it is, only its closing bracket missing.
 *   Off, it costs one test per event.
 * - A process forked from a task holds that task alone. There it keeps its
 *   name and handle and may use every function that does not block; no other
 *   task runs, and a wait with a timeout simply times out. Its thread has the
 *   CPUs of the process again (see below).
 * - FromISR forms never switch tasks, not even on entry, so a handler's calls
 *   in a row all happen first. Called from a task, the tasks they ready run
 *   at portYIELD_FROM_ISR or the task's next RTOS call; called from a thread
 *   that is not a task (a simulated interrupt), at once by preemption.
 * - A task waiting for a notification is blocked, also without a timeout, so
 *   vTaskResume does not end its wait; vTaskSuspend does (as on FreeRTOS).
 *   xTaskAbortDelay ends any blocked task's wait as if its time were up.
 * - Stream and message buffers have one writer and one reader: a second task
 *   waiting on the same end fails the assertion. Their waits, like those of
 *   every object, leave the task's notifications alone.
 *   One created over storage the application gives (the static forms) holds
 *   one byte less than that storage, as on FreeRTOS.
 * - A queue or semaphore in a queue set announces its items to the set
 *   instead of waking its own receivers.
 * - Every object can also live in the application's memory (the static
 *   creation functions, offered whatever configSUPPORT_STATIC_ALLOCATION
 *   says). The idle and timer service tasks always come from the RTOS heap:
 *   vApplicationGetIdleTaskMemory and vApplicationGetTimerTaskMemory are
 *   never called.
 * - The task table (uxTaskGetSystemState, vTaskListTasks) lists tasks in the
 *   order of creation; there are no run-time statistics.
 * - Settings from the environment (HOST_RTOS_STARVATION_MS, HOST_RTOS_CPU,
 *   HOST_RTOS_TRACE) are read when the scheduler starts. A value that is set
 *   but not accepted (not a number, out of range, not a CPU of the process, a
 *   trace file that cannot be written) stops the program there with exit
 *   status 1 and one line on stderr naming the variable, the value and what
 *   the setting accepts.
 *
 * Threads and CPUs
 * - One core, like the device: as only one task runs at a time, every task
 *   thread is kept on one CPU, so that a hand-over never crosses CPUs. That
 *   CPU is the one vTaskStartScheduler runs on, or the one the environment
 *   variable HOST_RTOS_CPU names (a CPU the process may use); HOST_RTOS_CPU=off leaves the
 *   task threads on every CPU of the process. Threads that are not tasks are
 *   not pinned, but a thread made by a task inherits its CPU: it may call
 *   vHostRtosUnpinThread.
 * - The processor passes from task to task through a futex word per thread,
 *   with the scheduler lock handed over along with it.
 * - The thread of a deleted task is kept (up to 16 such threads) and runs
 *   the next task created, so creating and deleting a task costs no thread.
 *   A new task always starts with its own handle, name, thread-local storage
 *   pointers, stack high-water mark and errno 0. C++ thread_local variables
 *   belong to the thread: a task may find those a deleted task left.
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

/*
 * Starts the scheduler trace into the file at pcPath (replaced), ending a
 * trace already running. Any thread, also before the scheduler starts. A file
 * that cannot be written is reported on stderr and nothing is traced.
 */
void vHostRtosStartTrace(const char* pcPath);

/* Completes and closes the trace file; nothing when no trace runs. */
void vHostRtosStopTrace(void);

/*
 * Sets the starvation warning's threshold in milliseconds of a task's CPU
 * time without an RTOS call; 0 switches the warning off. Any time.
 */
void vHostRtosSetStarvationWarning(uint32_t ulMilliseconds);

/*
 * Gives the calling thread every CPU the process had before the task threads
 * were pinned: for a thread made by a task, which inherits the task's CPU.
 * Must not be called from a task (assertion).
 */
void vHostRtosUnpinThread(void);

/*
 * Schedule exploration. With a schedule seed the virtual clock makes from it
 * every choice that real timing makes on a device: how long each stretch of
 * computing between two RTOS calls of a task lasts, and so at which call a
 * tick lands and readies (and lets preempt) a task whose deadline came; at
 * which call a triggered simulated interrupt is taken, and in which order
 * interrupts due together and timers expiring at the same tick are taken.
 * None is taken inside a critical section or while the scheduler is
 * suspended. The same seed and program give the same schedule, trace file and
 * result. Time then passes only as the seed says, never with the real clock.
 * The seed comes from this call or from HOST_RTOS_SCHEDULE_SEED (a decimal
 * number); it concerns the virtual clock only (on the real clock it is
 * ignored). A run
 * that ends in a fatal signal (a fatal check, an assertion, the deadlock
 * report) prints its seed on stderr. Threads that are not tasks stay outside
 * the schedule. Call before vTaskStartScheduler (assertion).
 */
void vHostRtosSetScheduleSeed(uint64_t ullSeed);

/* pdTRUE and the seed in *pullSeed while a schedule seed is in use. */
BaseType_t xHostRtosGetScheduleSeed(uint64_t* pullSeed);

/*
 * Prints "host RTOS: schedule seed N (replay: HOST_RTOS_SCHEDULE_SEED=N)" on
 * stderr when a seed is in use, once per process: for a test program that
 * ends with a failure of its own.
 */
void vHostRtosReportScheduleSeed(void);

/*
 * Simulated interrupt source: a handler that the host RTOS runs as an
 * interrupt, on the thread of the task it interrupts, which keeps the
 * processor until the handler returns. The handler may call the FromISR
 * functions and portYIELD_FROM_ISR; a task they ready runs once it returns
 * (before the interrupted task when its priority is higher). It must not
 * block (assertion). Up to 32 sources; returns -1 when none is left.
 */
typedef int HostRtosInterrupt_t;
HostRtosInterrupt_t xHostRtosCreateInterrupt(const char* pcName, void (*pxHandler)(void* pvParameter),
                                             void* pvParameter);

/*
 * Raises a source's line, from a task, a handler or a timer callback (not
 * from a thread that is not a task: assertion). Without a seed the interrupt
 * is taken at once, or at the first RTOS call after a critical section, the
 * suspended scheduler or the handler that raised it; with a seed at the RTOS
 * call of the running task that the seed chooses, or as soon as the system
 * is idle. Raised again before it is taken, it stays one interrupt.
 */
void vHostRtosTriggerInterrupt(HostRtosInterrupt_t xInterrupt);

#ifdef __cplusplus
}
#endif

#endif
