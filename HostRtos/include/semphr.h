/*
 * Semaphores and mutexes of the host RTOS (FreeRTOS semphr.h): names over the
 * queue functions of queue.h.
 */
#ifndef SEMAPHORE_H
#define SEMAPHORE_H

#include "FreeRTOS.h"
#include "queue.h"

/* A semaphore handle is a queue handle under another name, so the macros below hand it to the
   queue functions without converting anything. The items carry no data: a semaphore's state is the
   number of items its queue holds, which a give raises and a take lowers. Create a semaphore
   before any other call. Recursive mutexes have their own take and give pair, and the FromISR
   forms take a woken flag instead of a block time. */
typedef QueueHandle_t SemaphoreHandle_t;

#define semBINARY_SEMAPHORE_QUEUE_LENGTH ((uint8_t)1U)
/* Zero-sized items need no storage or copying, which is why the give and the take from an
   interrupt can pass NULL as the item. */
#define semSEMAPHORE_QUEUE_ITEM_LENGTH ((uint8_t)0U)
/* A give never waits for room: giving a binary semaphore twice without a take between makes the
   second give fail at once. */
#define semGIVE_BLOCK_TIME ((TickType_t)0U)

/* A binary semaphore, created empty: the first take blocks until a give. */
#define xSemaphoreCreateBinary()                                                      \
    xQueueGenericCreate((UBaseType_t)semBINARY_SEMAPHORE_QUEUE_LENGTH, semSEMAPHORE_QUEUE_ITEM_LENGTH, \
                        queueQUEUE_TYPE_BINARY_SEMAPHORE)
/* With (3, 3), three takes succeed and a fourth waits for a give; with (3, 0), the first take
   already waits. */
#define xSemaphoreCreateCounting(uxMaxCount, uxInitialCount) \
    xQueueCreateCountingSemaphore((uxMaxCount), (uxInitialCount))
#define xSemaphoreCreateMutex() xQueueCreateMutex(queueQUEUE_TYPE_MUTEX)
#define xSemaphoreCreateRecursiveMutex() xQueueCreateMutex(queueQUEUE_TYPE_RECURSIVE_MUTEX)

#define xSemaphoreTake(xSemaphore, xBlockTime) xQueueSemaphoreTake((xSemaphore), (xBlockTime))
#define xSemaphoreGive(xSemaphore) \
    xQueueGenericSend((QueueHandle_t)(xSemaphore), NULL, semGIVE_BLOCK_TIME, queueSEND_TO_BACK)
/* Takes by the holder nest: after three takes, the mutex is free for other tasks only after three
   gives. */
#define xSemaphoreTakeRecursive(xMutex, xBlockTime) xQueueTakeMutexRecursive((xMutex), (xBlockTime))
#define xSemaphoreGiveRecursive(xMutex) xQueueGiveMutexRecursive((xMutex))

#define xSemaphoreGiveFromISR(xSemaphore, pxHigherPriorityTaskWoken) \
    xQueueGiveFromISR((QueueHandle_t)(xSemaphore), (pxHigherPriorityTaskWoken))
#define xSemaphoreTakeFromISR(xSemaphore, pxHigherPriorityTaskWoken) \
    xQueueReceiveFromISR((QueueHandle_t)(xSemaphore), NULL, (pxHigherPriorityTaskWoken))

#define xSemaphoreGetMutexHolder(xSemaphore) xQueueGetMutexHolder((xSemaphore))
#define xSemaphoreGetMutexHolderFromISR(xSemaphore) xQueueGetMutexHolderFromISR((xSemaphore))
/* For a binary semaphore this is 0 or 1. */
#define uxSemaphoreGetCount(xSemaphore) uxQueueMessagesWaiting((QueueHandle_t)(xSemaphore))
#define uxSemaphoreGetCountFromISR(xSemaphore) uxQueueMessagesWaitingFromISR((QueueHandle_t)(xSemaphore))
#define vSemaphoreDelete(xSemaphore) vQueueDelete((QueueHandle_t)(xSemaphore))

/* Static creation: the record lives in *pxSemaphoreBuffer, owned by the caller until vSemaphoreDelete. */
#define xSemaphoreCreateBinaryStatic(pxStaticSemaphore)                                                   \
    xQueueGenericCreateStatic((UBaseType_t)semBINARY_SEMAPHORE_QUEUE_LENGTH, semSEMAPHORE_QUEUE_ITEM_LENGTH, \
                              NULL, (pxStaticSemaphore), queueQUEUE_TYPE_BINARY_SEMAPHORE)
#define xSemaphoreCreateCountingStatic(uxMaxCount, uxInitialCount, pxSemaphoreBuffer) \
    xQueueCreateCountingSemaphoreStatic((uxMaxCount), (uxInitialCount), (pxSemaphoreBuffer))
#define xSemaphoreCreateMutexStatic(pxMutexBuffer) xQueueCreateMutexStatic(queueQUEUE_TYPE_MUTEX, (pxMutexBuffer))
#define xSemaphoreCreateRecursiveMutexStatic(pxStaticSemaphore) \
    xQueueCreateMutexStatic(queueQUEUE_TYPE_RECURSIVE_MUTEX, (pxStaticSemaphore))

#endif
