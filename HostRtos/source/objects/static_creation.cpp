// Creation of every kind of object in memory the application provides. The
// records are built exactly as their heap-allocated twins; only their
// deletion leaves the memory alone.
#include "event_group_object.h"
#include "object_construction.h"
#include "queue_object.h"
#include "stream_buffer_object.h"

#include <new>

using namespace host_rtos;

// The records are built in place inside these application objects, so each public type must be at
// least as large and as strictly aligned as its record. Otherwise construction would write past
// the object or at a misaligned address. A field that makes a record outgrow its public type stops
// the build here.
static_assert(sizeof(StaticTask_t) >= sizeof(Tcb), "StaticTask_t too small for the task record");
static_assert(alignof(StaticTask_t) >= alignof(Tcb), "StaticTask_t under-aligned");
static_assert(sizeof(StaticQueue_t) >= sizeof(QueueDefinition), "StaticQueue_t too small");
static_assert(alignof(StaticQueue_t) >= alignof(QueueDefinition), "StaticQueue_t under-aligned");
static_assert(sizeof(StaticEventGroup_t) >= sizeof(EventGroupDef_t), "StaticEventGroup_t too small");
static_assert(alignof(StaticEventGroup_t) >= alignof(EventGroupDef_t), "StaticEventGroup_t under-aligned");
static_assert(sizeof(StaticStreamBuffer_t) >= sizeof(StreamBufferDef_t), "StaticStreamBuffer_t too small");
static_assert(alignof(StaticStreamBuffer_t) >= alignof(StreamBufferDef_t), "StaticStreamBuffer_t under-aligned");

namespace host_rtos {

// A static task gives nothing back to the heap, since its record and stack are the application's.
// A heap task gives back two separate blocks, the stack first, because its address is read from
// the record.
void release_task_memory(Tcb* task) {
    if (task->extension.is_static) return;
    vPortFree(task->stack);
    vPortFree(task);
}

} // namespace host_rtos

extern "C" TaskHandle_t xTaskCreateStatic(TaskFunction_t pxTaskCode, const char* const pcName,
                                          const configSTACK_DEPTH_TYPE ulStackDepth, void* const pvParameters,
                                          UBaseType_t uxPriority, StackType_t* const puxStackBuffer,
                                          StaticTask_t* const pxTaskBuffer) {
    configASSERT(pxTaskCode != nullptr);
    configASSERT(uxPriority < configMAX_PRIORITIES);
    configASSERT(puxStackBuffer != nullptr);
    configASSERT(pxTaskBuffer != nullptr);
    // Reached with a null pointer only where configASSERT lets execution go on; the caller then
    // gets null and neither buffer is touched.
    if (puxStackBuffer == nullptr || pxTaskBuffer == nullptr) return nullptr;
    TaskHandle_t created = nullptr;
    // The handle comes back through created and counts only together with pdPASS; every other
    // result is turned into null.
    if (start_task_in(pxTaskBuffer, puxStackBuffer, true, pxTaskCode, pcName, ulStackDepth, pvParameters,
                      uxPriority, &created) != pdPASS) {
        return nullptr;
    }
    return created;
}

// The static mutex and counting semaphore calls go through here with item size 0 and no storage.
// For a real queue the caller must provide room for all items, for example 32 bytes for 4 items of
// 8; the size of the storage is not passed, so it cannot be checked.
extern "C" QueueHandle_t xQueueGenericCreateStatic(const UBaseType_t uxQueueLength, const UBaseType_t uxItemSize,
                                                   uint8_t* pucQueueStorage, StaticQueue_t* pxStaticQueue,
                                                   const uint8_t ucQueueType) {
    end_if_deleted();
    configASSERT(uxQueueLength > 0);
    configASSERT(pxStaticQueue != nullptr);
    // Storage exactly when there are bytes to store.
    configASSERT((pucQueueStorage != nullptr) == (uxItemSize != 0));
    if (pxStaticQueue == nullptr) return nullptr;
    return construct_queue(pxStaticQueue, pucQueueStorage, uxQueueLength, uxItemSize, ucQueueType, true);
}

// A mutex is a queue of length 1 whose items have no bytes, so null storage passes the check in
// the generic call. The one token is put in by setting the count directly, not by a send.
extern "C" QueueHandle_t xQueueCreateMutexStatic(const uint8_t ucQueueType, StaticQueue_t* pxStaticQueue) {
    configASSERT(ucQueueType == queueQUEUE_TYPE_MUTEX || ucQueueType == queueQUEUE_TYPE_RECURSIVE_MUTEX);
    QueueHandle_t mutex = xQueueGenericCreateStatic(1, 0, nullptr, pxStaticQueue, ucQueueType);
    if (mutex != nullptr) mutex->count = 1;  // created free
    return mutex;
}

extern "C" QueueHandle_t xQueueCreateCountingSemaphoreStatic(const UBaseType_t uxMaxCount,
                                                             const UBaseType_t uxInitialCount,
                                                             StaticQueue_t* pxStaticQueue) {
    configASSERT(uxMaxCount != 0);
    // With a maximum of 5 and an initial count of 2, the queue has length 5 and starts with count
    // 2, which leaves room for three more.
    configASSERT(uxInitialCount <= uxMaxCount);
    QueueHandle_t semaphore =
        xQueueGenericCreateStatic(uxMaxCount, 0, nullptr, pxStaticQueue, queueQUEUE_TYPE_COUNTING_SEMAPHORE);
    if (semaphore != nullptr) semaphore->count = uxInitialCount;
    return semaphore;
}

extern "C" EventGroupHandle_t xEventGroupCreateStatic(StaticEventGroup_t* pxEventGroupBuffer) {
    end_if_deleted();
    configASSERT(pxEventGroupBuffer != nullptr);
    if (pxEventGroupBuffer == nullptr) return nullptr;
    // Construction initialises the record whatever bytes the buffer held, so the application need
    // not clear it. An event group still in use there would be overwritten.
    auto* group = new (pxEventGroupBuffer) EventGroupDef_t {};
    // Must follow the construction, which sets the whole record up anew.
    group->is_static = true;
    return group;
}

extern "C" TimerHandle_t xTimerCreateStatic(const char* const pcTimerName, const TickType_t xTimerPeriodInTicks,
                                            const BaseType_t xAutoReload, void* const pvTimerID,
                                            TimerCallbackFunction_t pxCallbackFunction, StaticTimer_t* pxTimerBuffer) {
    end_if_deleted();
    configASSERT(xTimerPeriodInTicks > 0);
    configASSERT(pxTimerBuffer != nullptr);
    if (pxTimerBuffer == nullptr) return nullptr;
    return construct_timer(pxTimerBuffer, true, pcTimerName, xTimerPeriodInTicks, xAutoReload, pvTimerID,
                           pxCallbackFunction);
}

extern "C" StreamBufferHandle_t xStreamBufferGenericCreateStatic(size_t xBufferSizeBytes, size_t xTriggerLevelBytes,
                                                                 BaseType_t xIsMessageBuffer,
                                                                 uint8_t* const pucStreamBufferStorageArea,
                                                                 StaticStreamBuffer_t* const pxStaticStreamBuffer) {
    // Runs before the application's memory is written, just as the heap version runs it before
    // allocating.
    end_if_deleted();
    configASSERT(pucStreamBufferStorageArea != nullptr);
    configASSERT(pxStaticStreamBuffer != nullptr);
    if (pucStreamBufferStorageArea == nullptr || pxStaticStreamBuffer == nullptr) return nullptr;
    // The final true costs one byte of capacity: 100 bytes of storage hold at most 99. In a
    // message buffer the length stored before each message comes out of those 99 as well. The
    // trigger level counts for streams only; for message buffers it becomes 1.
    return construct_stream_buffer(pxStaticStreamBuffer, pucStreamBufferStorageArea, xBufferSizeBytes,
                                   xTriggerLevelBytes, xIsMessageBuffer != pdFALSE, true);
}
