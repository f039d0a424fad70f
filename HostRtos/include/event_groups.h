/*
 * Event groups of the host RTOS (FreeRTOS event group API): 24 flag bits
 * (0x00ffffff) that tasks set, clear and wait for. Bits 24 to 31 are reserved;
 * using them fails the assertion.
 */
#ifndef EVENT_GROUPS_H
#define EVENT_GROUPS_H

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EventGroupDef_t* EventGroupHandle_t;
typedef uint32_t EventBits_t;

/* Creates a group with every bit clear; NULL when the RTOS heap cannot hold it. */
EventGroupHandle_t xEventGroupCreate(void);
/* As xEventGroupCreate, in *pxEventGroupBuffer, owned by the caller until vEventGroupDelete. */
EventGroupHandle_t xEventGroupCreateStatic(StaticEventGroup_t* pxEventGroupBuffer);

/*
 * Waits up to xTicksToWait until any (or, with xWaitForAllBits, all) of
 * uxBitsToWaitFor (not 0) are set. With xClearOnExit the awaited bits are
 * cleared when the condition is met, never on timeout.
 * Returns the bits as they stood when the wait ended, before any clearing.
 */
EventBits_t xEventGroupWaitBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToWaitFor,
                                const BaseType_t xClearOnExit, const BaseType_t xWaitForAllBits,
                                TickType_t xTicksToWait);

/*
 * Sets bits and releases every waiter whose condition is met (clearing the
 * bits of those that asked for it). A released task of higher priority runs
 * before this returns. Returns the bits when the call returns.
 */
EventBits_t xEventGroupSetBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet);

/* Clears bits; returns the bits as they stood before. */
EventBits_t xEventGroupClearBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear);

/* The current bits. */
EventBits_t xEventGroupGetBitsFromISR(EventGroupHandle_t xEventGroup);
#define xEventGroupGetBits(xEventGroup) xEventGroupClearBits((xEventGroup), 0)

/*
 * Rendezvous: sets uxBitsToSet, then waits up to xTicksToWait until all of
 * uxBitsToWaitFor are set and clears them. Returns the bits when the wait
 * ended (before clearing).
 */
EventBits_t xEventGroupSync(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                            const EventBits_t uxBitsToWaitFor, TickType_t xTicksToWait);

/*
 * Never blocking forms. They do not change the bits themselves: they pend
 * vEventGroupSetBitsCallback or vEventGroupClearBitsCallback to the timer
 * service task, which does it when it runs. They return pdFAIL when its
 * command queue is full, and set *pxHigherPriorityTaskWoken when the timer
 * service task outranks the running task.
 */
BaseType_t xEventGroupSetBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                                     BaseType_t* pxHigherPriorityTaskWoken);
BaseType_t xEventGroupClearBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear);

/* The functions the FromISR forms pend: set or clear ulBitsToSet / ulBitsToClear. */
void vEventGroupSetBitsCallback(void* pvEventGroup, uint32_t ulBitsToSet);
void vEventGroupClearBitsCallback(void* pvEventGroup, uint32_t ulBitsToClear);

/* Trace facility: a number of the application's choice, 0 at creation. */
UBaseType_t uxEventGroupGetNumber(void* xEventGroup);
void vEventGroupSetNumber(void* xEventGroup, UBaseType_t uxEventGroupNumber);

/* Frees the group. Tasks still waiting on it are released; their wait returns 0. */
void vEventGroupDelete(EventGroupHandle_t xEventGroup);

#ifdef __cplusplus
}
#endif

#endif
