/*
 * Kernel timers: one-shot or periodic software timers over the RTOS timer
 * service. Every callback, of every timer, and every pended function runs
 * in the single timer service task ("Tmr Svc", priority 3 by default), one
 * after another: a callback that blocks delays all other timers.
 *
 * Commands (start, stop, reset, change of period, delete) are queued for the
 * timer service task, which carries them out later, in queue order; they wait
 * for ever for room in the queue. ERROR_TIMEOUT means the RTOS refused the
 * command, which happens only when it cannot take commands at all (a full
 * queue before the scheduler runs).
 *
 * Every operation that takes a Timer* requires a non-null one (fatal check),
 * except the two timer-service operations at the end, which ignore it.
 */
#ifndef NIMBRA_CONCURRENT_TIMER_H
#define NIMBRA_CONCURRENT_TIMER_H

#include "nimbra/error.h"

#include <FreeRTOS.h>
#include <timers.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TimerType {
    TIMER_TYPE_ONCE = 0,
    /* Every non-zero value is periodic. */
    TIMER_TYPE_PERIODIC = 1
} TimerType;

/* Runs in the timer service task at each expiry. */
typedef void (*TimerCallback)(void* context);

typedef struct Timer Timer;

/*
 * A dormant timer of `period` ticks (at least 1; 0 fails the RTOS assertion)
 * calling `callback(context)` at each expiry. `callback` must not be null.
 * Null when out of memory.
 */
Timer* timer_alloc(TimerType type, TickType_t period, TimerCallback callback, void* context);

/*
 * Deletes the timer. Once this returns the callback is not called again;
 * a call that is running right now in the timer service task may finish.
 * The record is released by the timer service task after the delete, or at
 * once when the scheduler is not running. Before the scheduler starts the
 * delete takes one place in the command queue; when the queue is full it is
 * refused, and the RTOS timer stays, dormant or calling nobody.
 */
void timer_free(Timer* timer);

/* Arms the timer to expire one period from now; restarts an active timer. */
error_t timer_start(Timer* timer);

/* Makes the timer dormant. */
error_t timer_stop(Timer* timer);

/* As timer_start: (re)arms the timer one period from now. */
error_t timer_reset(Timer* timer);

/* Sets a new period (at least 1) and (re)arms the timer from now; also starts a dormant timer. */
error_t timer_reset_with_interval(Timer* timer, TickType_t interval);

/* True while the timer is armed, as far as the timer service task has carried out the commands. */
bool timer_is_running(Timer* timer);

/* Tick count of the next expiry; meaningful while the timer is running. */
TickType_t timer_get_expiry_time(Timer* timer);

/*
 * Has the timer service task call function(context, argument) once, waiting
 * up to `timeout` ticks for room in the command queue (not at all while the
 * scheduler is not running). `timer` is not used and may be null.
 * ERROR_NONE when queued, else ERROR_TIMEOUT.
 */
error_t timer_set_pending_callback(Timer* timer, PendedFunction_t function, void* context, uint32_t argument,
                                   TickType_t timeout);

/*
 * Sets the priority of the timer service task, and so of every timer in the
 * system. `timer` is not used and may be null. The timer service task must
 * exist (the scheduler has started), else a fatal check ends the process.
 */
void timer_set_callback_priority(Timer* timer, uint32_t priority);

#ifdef __cplusplus
}
#endif

#endif
