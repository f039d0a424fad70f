/*
 * Event groups: a set of flag bits that tasks set, clear and wait on, over
 * the RTOS event group. The owner embeds the handle by value; a null handle
 * means there is no group.
 *
 * Flags are bits 0 to 23. Bits 24 to 31 belong to the RTOS: using them, or
 * waiting for no flag at all, fails the RTOS assertion and ends the process.
 * All operations are for task context; any number of tasks may wait on one
 * group.
 */
#ifndef NIMBRA_CONCURRENT_EVENT_GROUP_H
#define NIMBRA_CONCURRENT_EVENT_GROUP_H

#include "nimbra/crash.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>
#include <event_groups.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Stores a new RTOS event group in *eventGroup; null when the RTOS heap is exhausted. */
static inline void event_group_construct(EventGroupHandle_t* eventGroup) {
    *eventGroup = xEventGroupCreate();
}

/*
 * Deletes the group and nulls the handle. A null handle (never constructed,
 * or destructed twice) is a fatal check. No task may still wait on it.
 */
static inline void event_group_destruct(EventGroupHandle_t* eventGroup) {
    NIMBRA_CHECK(*eventGroup != NULL);
    vEventGroupDelete(*eventGroup);
    *eventGroup = NULL;
}

/* Sets `flags`, releasing every waiter whose condition becomes true. Always ERROR_NONE. */
error_t event_group_set(EventGroupHandle_t eventGroup, uint32_t flags);

/* Clears `flags`. Always ERROR_NONE. */
error_t event_group_clear(EventGroupHandle_t eventGroup, uint32_t flags);

/* The flags currently set. */
uint32_t event_group_get(EventGroupHandle_t eventGroup);

/*
 * Blocks up to `timeout` ticks (0 polls once, portMAX_DELAY waits for ever)
 * until any of `flags` is set, or all of them with `awaitAll`.
 * On success, with `clearOnExit` the awaited flags are cleared, and when
 * `outFlags` is not null it receives every flag that was set in the group as
 * the wait ended (before the clearing). Returns:
 * - ERROR_NONE when the condition was met;
 * - ERROR_TIMEOUT when time ran out with none of `flags` set;
 * - ERROR_RESOURCE when time ran out with some but not all of them set
 *   (only with `awaitAll`).
 * A failed wait clears nothing and leaves `*outFlags` untouched.
 */
error_t event_group_wait(EventGroupHandle_t eventGroup, uint32_t flags, bool awaitAll, bool clearOnExit,
                         uint32_t* outFlags, TickType_t timeout);

#ifdef __cplusplus
}
#endif

#endif
