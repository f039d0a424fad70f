/*
 * Queues of the host RTOS (FreeRTOS queue API): fixed-size items copied in
 * and out, with blocking on both ends. Semaphores and mutexes are queues of
 * zero-size items; semphr.h gives them their usual names.
 */
#ifndef QUEUE_H
#define QUEUE_H

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QueueDefinition* QueueHandle_t;

#define queueSEND_TO_BACK ((BaseType_t)0)
#define queueSEND_TO_FRONT ((BaseType_t)1)
#define queueOVERWRITE ((BaseType_t)2)

#define queueQUEUE_TYPE_BASE ((uint8_t)0U)
#define queueQUEUE_TYPE_SET ((uint8_t)0U)
#define queueQUEUE_TYPE_MUTEX ((uint8_t)1U)
#define queueQUEUE_TYPE_COUNTING_SEMAPHORE ((uint8_t)2U)
#define queueQUEUE_TYPE_BINARY_SEMAPHORE ((uint8_t)3U)
#define queueQUEUE_TYPE_RECURSIVE_MUTEX ((uint8_t)4U)

/*
 * Creates a queue of uxQueueLength (at least 1) items of uxItemSize bytes
 * each (0 for semaphores). Returns NULL when the RTOS heap cannot hold it.
 */
QueueHandle_t xQueueGenericCreate(const UBaseType_t uxQueueLength, const UBaseType_t uxItemSize,
                                  const uint8_t ucQueueType);
#define xQueueCreate(uxQueueLength, uxItemSize) \
    xQueueGenericCreate((uxQueueLength), (uxItemSize), queueQUEUE_TYPE_BASE)

/*
 * Copies one item into the queue at the back, the front, or over the single
 * item of a length-1 queue (queueOVERWRITE, never blocks). Waits up to
 * xTicksToWait for room (portMAX_DELAY: for ever). For a semaphore the item is
 * NULL. Giving a mutex that another task holds fails the assertion; giving a
 * free one returns errQUEUE_FULL.
 * Returns pdPASS, or errQUEUE_FULL when no room came in time.
 */
BaseType_t xQueueGenericSend(QueueHandle_t xQueue, const void* const pvItemToQueue,
                             TickType_t xTicksToWait, const BaseType_t xCopyPosition);
#define xQueueSend(xQueue, pvItemToQueue, xTicksToWait) \
    xQueueGenericSend((xQueue), (pvItemToQueue), (xTicksToWait), queueSEND_TO_BACK)
#define xQueueSendToBack(xQueue, pvItemToQueue, xTicksToWait) \
    xQueueGenericSend((xQueue), (pvItemToQueue), (xTicksToWait), queueSEND_TO_BACK)
#define xQueueSendToFront(xQueue, pvItemToQueue, xTicksToWait) \
    xQueueGenericSend((xQueue), (pvItemToQueue), (xTicksToWait), queueSEND_TO_FRONT)
#define xQueueOverwrite(xQueue, pvItemToQueue) \
    xQueueGenericSend((xQueue), (pvItemToQueue), 0, queueOVERWRITE)

/*
 * Moves the front item into pvBuffer, waiting up to xTicksToWait for one.
 * Returns pdPASS, or errQUEUE_EMPTY on timeout.
 */
BaseType_t xQueueReceive(QueueHandle_t xQueue, void* const pvBuffer, TickType_t xTicksToWait);
/* As xQueueReceive, but the item stays in the queue. */
BaseType_t xQueuePeek(QueueHandle_t xQueue, void* const pvBuffer, TickType_t xTicksToWait);

/*
 * Takes a semaphore or a mutex, waiting up to xTicksToWait. A task waiting for
 * a mutex lends its priority to the holder (priority inheritance).
 * Returns pdPASS, or pdFAIL on timeout.
 */
BaseType_t xQueueSemaphoreTake(QueueHandle_t xQueue, TickType_t xTicksToWait);

/* Items in the queue (the count of a semaphore). */
UBaseType_t uxQueueMessagesWaiting(const QueueHandle_t xQueue);
UBaseType_t uxQueueMessagesWaitingFromISR(const QueueHandle_t xQueue);
/* Free places in the queue. */
UBaseType_t uxQueueSpacesAvailable(const QueueHandle_t xQueue);
/* The item size and the length the queue was created with. */
UBaseType_t uxQueueGetQueueItemSize(QueueHandle_t xQueue);
UBaseType_t uxQueueGetQueueLength(QueueHandle_t xQueue);

/* Empties the queue; tasks waiting to send are released. Returns pdPASS. */
BaseType_t xQueueGenericReset(QueueHandle_t xQueue, BaseType_t xNewQueue);
#define xQueueReset(xQueue) xQueueGenericReset((xQueue), pdFALSE)

/*
 * Frees the queue and removes it from the registry. Tasks still waiting on it
 * are released with a failure (errQUEUE_FULL, errQUEUE_EMPTY or pdFAIL).
 */
void vQueueDelete(QueueHandle_t xQueue);

/*
 * Queue registry of configQUEUE_REGISTRY_SIZE names, for debugging. The name is
 * kept by pointer. Adding to a full registry does nothing.
 */
void vQueueAddToRegistry(QueueHandle_t xQueue, const char* pcQueueName);
void vQueueUnregisterQueue(QueueHandle_t xQueue);
/* The registered name of a queue, or NULL. */
const char* pcQueueGetName(QueueHandle_t xQueue);

/* Creates a mutex (queueQUEUE_TYPE_MUTEX) or a recursive mutex (queueQUEUE_TYPE_RECURSIVE_MUTEX), free. */
QueueHandle_t xQueueCreateMutex(const uint8_t ucQueueType);
/* Creates a counting semaphore; uxInitialCount <= uxMaxCount (asserted). */
QueueHandle_t xQueueCreateCountingSemaphore(const UBaseType_t uxMaxCount, const UBaseType_t uxInitialCount);

/* Takes a recursive mutex; the holder's further takes succeed at once and count. */
BaseType_t xQueueTakeMutexRecursive(QueueHandle_t xMutex, TickType_t xTicksToWait);
/* Undoes one take; the mutex is free when the count reaches 0. pdFAIL when the caller is not the holder. */
BaseType_t xQueueGiveMutexRecursive(QueueHandle_t xMutex);

/* The task holding a mutex, or NULL when it is free or not a mutex. */
TaskHandle_t xQueueGetMutexHolder(QueueHandle_t xSemaphore);
TaskHandle_t xQueueGetMutexHolderFromISR(QueueHandle_t xSemaphore);

/*
 * Forms that never block. *pxHigherPriorityTaskWoken (when not NULL) is set to
 * pdTRUE when a task of higher priority than the caller was readied; that task
 * runs at the caller's next yield (portYIELD_FROM_ISR) or RTOS call.
 */
BaseType_t xQueueGenericSendFromISR(QueueHandle_t xQueue, const void* const pvItemToQueue,
                                    BaseType_t* const pxHigherPriorityTaskWoken,
                                    const BaseType_t xCopyPosition);
#define xQueueSendFromISR(xQueue, pvItemToQueue, pxHigherPriorityTaskWoken) \
    xQueueGenericSendFromISR((xQueue), (pvItemToQueue), (pxHigherPriorityTaskWoken), queueSEND_TO_BACK)
#define xQueueSendToBackFromISR(xQueue, pvItemToQueue, pxHigherPriorityTaskWoken) \
    xQueueGenericSendFromISR((xQueue), (pvItemToQueue), (pxHigherPriorityTaskWoken), queueSEND_TO_BACK)
#define xQueueSendToFrontFromISR(xQueue, pvItemToQueue, pxHigherPriorityTaskWoken) \
    xQueueGenericSendFromISR((xQueue), (pvItemToQueue), (pxHigherPriorityTaskWoken), queueSEND_TO_FRONT)
#define xQueueOverwriteFromISR(xQueue, pvItemToQueue, pxHigherPriorityTaskWoken) \
    xQueueGenericSendFromISR((xQueue), (pvItemToQueue), (pxHigherPriorityTaskWoken), queueOVERWRITE)
BaseType_t xQueueGiveFromISR(QueueHandle_t xQueue, BaseType_t* const pxHigherPriorityTaskWoken);
BaseType_t xQueueReceiveFromISR(QueueHandle_t xQueue, void* const pvBuffer,
                                BaseType_t* const pxHigherPriorityTaskWoken);
BaseType_t xQueuePeekFromISR(QueueHandle_t xQueue, void* const pvBuffer);
BaseType_t xQueueIsQueueEmptyFromISR(const QueueHandle_t xQueue);
BaseType_t xQueueIsQueueFullFromISR(const QueueHandle_t xQueue);

/*
 * Queue sets: one task waits on several queues and semaphores at once. An
 * item arriving in a member (a send, a give) puts the member's handle into
 * the set, in arrival order; xQueueSelectFromSet then names the member to
 * receive from or take. An overwrite that replaces an item adds nothing.
 * The set's length must cover the lengths of all its members (a semaphore
 * counts its maximum, a mutex 1): a set that overflows fails the assertion.
 * Tasks waiting on a member itself are not woken while it is in a set: receive
 * or take only what the set names. Waiting on a set lends no priority to the
 * holder of a mutex in it. Sets do not nest. Delete a set only once its
 * members have left it.
 */
typedef struct QueueDefinition* QueueSetHandle_t;
typedef struct QueueDefinition* QueueSetMemberHandle_t;

/* Creates a set for uxEventQueueLength events; NULL when the RTOS heap cannot hold it. */
QueueSetHandle_t xQueueCreateSet(const UBaseType_t uxEventQueueLength);
/*
 * Adds an empty queue or semaphore (a mutex only while taken) to a set.
 * Returns pdPASS, or pdFAIL when it is in a set already or not empty.
 */
BaseType_t xQueueAddToSet(QueueSetMemberHandle_t xQueueOrSemaphore, QueueSetHandle_t xQueueSet);
/* Takes an empty member out of its set; pdFAIL when it is not in that set or not empty. */
BaseType_t xQueueRemoveFromSet(QueueSetMemberHandle_t xQueueOrSemaphore, QueueSetHandle_t xQueueSet);
/*
 * Waits up to xTicksToWait for an event of the set. Returns the member it
 * names, or NULL on timeout.
 */
QueueSetMemberHandle_t xQueueSelectFromSet(QueueSetHandle_t xQueueSet, const TickType_t xTicksToWait);
QueueSetMemberHandle_t xQueueSelectFromSetFromISR(QueueSetHandle_t xQueueSet);

/*
 * Static creation: the record lives in *pxStaticQueue and the items in
 * pucQueueStorage (uxQueueLength * uxItemSize bytes, NULL for items of size
 * 0), both owned by the caller and valid until vQueueDelete. A NULL record
 * fails the assertion. Available whatever configSUPPORT_STATIC_ALLOCATION says.
 */
QueueHandle_t xQueueGenericCreateStatic(const UBaseType_t uxQueueLength, const UBaseType_t uxItemSize,
                                        uint8_t* pucQueueStorage, StaticQueue_t* pxStaticQueue,
                                        const uint8_t ucQueueType);
#define xQueueCreateStatic(uxQueueLength, uxItemSize, pucQueueStorage, pxQueueBuffer) \
    xQueueGenericCreateStatic((uxQueueLength), (uxItemSize), (pucQueueStorage), (pxQueueBuffer), queueQUEUE_TYPE_BASE)
QueueHandle_t xQueueCreateMutexStatic(const uint8_t ucQueueType, StaticQueue_t* pxStaticQueue);
QueueHandle_t xQueueCreateCountingSemaphoreStatic(const UBaseType_t uxMaxCount, const UBaseType_t uxInitialCount,
                                                  StaticQueue_t* pxStaticQueue);

/* Trace facility: the queue's type (queueQUEUE_TYPE_...) and a number of the application's choice, 0 at creation. */
uint8_t ucQueueGetQueueType(QueueHandle_t xQueue);
UBaseType_t uxQueueGetQueueNumber(QueueHandle_t xQueue);
void vQueueSetQueueNumber(QueueHandle_t xQueue, UBaseType_t uxQueueNumber);

#ifdef __cplusplus
}
#endif

#endif
