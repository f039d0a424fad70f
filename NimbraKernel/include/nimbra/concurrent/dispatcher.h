/*
 * Dispatcher: a work queue that hands function calls from any number of
 * producer tasks to one consumer task. Producers queue (function, context)
 * pairs with dispatcher_dispatch_timed; the consumer calls
 * dispatcher_consume_timed, which waits for work and runs the queued calls
 * in queue order, in its own task and without the dispatcher's lock held,
 * so a queued function may dispatch further work.
 *
 * The queue has no bound: work is never refused or dropped for its length.
 */
#ifndef NIMBRA_CONCURRENT_DISPATCHER_H
#define NIMBRA_CONCURRENT_DISPATCHER_H

#include "nimbra/error.h"

#include <FreeRTOS.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*DispatcherFunction)(void* context);

typedef struct DispatcherData DispatcherData;

/* A new, empty dispatcher. Null only when out of memory. */
DispatcherData* dispatcher_alloc(void);

/*
 * Refuses further work, waits for a dispatch or consume step that holds the
 * lock right now, then releases the dispatcher. Queued items are dropped
 * without being run. No task may wait in dispatcher_consume_timed or call
 * into the dispatcher any more. `dispatcher` must not be null.
 */
void dispatcher_free(DispatcherData* dispatcher);

/*
 * Queues function(context), waiting up to `timeout` ticks for the lock.
 * Note the argument order: context before function. Returns ERROR_NONE,
 * ERROR_TIMEOUT when the lock could not be taken in time,
 * ERROR_INVALID_STATE once the dispatcher is being freed, ERROR_OUT_OF_MEMORY
 * (nothing queued) when the queue cannot grow, or ERROR_RESOURCE when the
 * work could not be signalled.
 */
error_t dispatcher_dispatch_timed(DispatcherData* dispatcher, void* context, DispatcherFunction function,
                                  TickType_t timeout);

/*
 * Waits up to `timeout` ticks for work, then runs every queued item, also
 * those queued meanwhile, until the queue is empty. Returns ERROR_NONE (also
 * when an earlier call already ran the signalled work), ERROR_TIMEOUT when
 * no work was signalled in time, ERROR_INVALID_STATE once the dispatcher is
 * being freed, or ERROR_RESOURCE when waiting failed.
 */
error_t dispatcher_consume_timed(DispatcherData* dispatcher, TickType_t timeout);

#ifdef __cplusplus
}
#endif

#endif
