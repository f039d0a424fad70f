// Queues: items copied in at the back or the front (or over the one item),
// copied out at the front, with blocking on both ends.
#include "queue_object.h"

#include "clock.h"
#include "schedule_explorer.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace host_rtos {

namespace {

// The index may run past the end of the ring, so callers pass read_index + count without reducing
// it. With length 4, read_index 3 and 2 items stored, the next free index is 5, which lands in
// slot 1.
uint8_t* slot(QueueDefinition* queue, UBaseType_t index) {
    return queue->storage + (index % queue->length) * queue->item_size;
}

// Semaphores and mutexes have no items: their gives carry no data.
void store_item(QueueDefinition* queue, UBaseType_t index, const void* item) {
    if (queue->item_size != 0 && item != nullptr) memcpy(slot(queue, index), item, queue->item_size);
}

} // namespace

void copy_in(QueueDefinition* queue, const void* item, BaseType_t position) {
    // Overwriting an empty queue does not come in here: it falls through to the ordinary append,
    // and the count goes from 0 to 1.
    if (position == queueOVERWRITE && queue->count == queue->length) {
        // Only for queues of length 1: the item replaces the one there.
        store_item(queue, queue->read_index, item);
        // The count stays as it was, which is how send() knows to tell announce_item that nothing
        // was added.
        return;
    }
    if (position == queueSEND_TO_FRONT) {
        // Steps back one slot. Adding length - 1 avoids going below zero in an unsigned type: with
        // length 5 and read_index 0 the result is 4.
        queue->read_index = (queue->read_index + queue->length - 1) % queue->length;
        store_item(queue, queue->read_index, item);
    } else {
        store_item(queue, queue->read_index + queue->count, item);
    }
    // Room is not checked here. The caller must have made sure that count is below length, as
    // send() does before the call.
    queue->count++;
}

namespace {

void copy_out(QueueDefinition* queue, void* buffer) {
    if (queue->item_size != 0) memcpy(buffer, slot(queue, queue->read_index), queue->item_size);
}

// Needs at least one item, since the unsigned count would wrap below zero. The item's bytes stay
// in storage until a later send overwrites them.
void remove_front(QueueDefinition* queue) {
    queue->read_index = (queue->read_index + 1) % queue->length;
    queue->count--;
}

// The FromISR forms (may_preempt false) switch no task, not even on entry:
// an interrupt handler may call several before it yields.
Tcb* enter_call(bool may_preempt) {
    if (may_preempt) return enter();
    lock();
    return self();
}

BaseType_t send(QueueDefinition* queue, const void* item, TickType_t ticks, BaseType_t position, bool may_preempt) {
    Tcb* me = enter_call(may_preempt);
    // A mutex is given, not filled: the wait and the position are ignored, and giving one that is
    // not taken fails at once.
    if (is_mutex(queue)) {
        const BaseType_t result = give_mutex(queue, me, may_preempt);
        leave();
        return result;
    }
    TickType_t deadline = 0;
    bool has_deadline = false;
    for (;;) {
        // An overwrite passes even when the queue is full, so it never waits. The lock is held
        // from this test to the copy, so the room found cannot be taken by another task in
        // between.
        if (queue->count < queue->length || position == queueOVERWRITE) {
            const UBaseType_t count_before = queue->count;
            copy_in(queue, item, position);
            announce_item(queue, queue->count > count_before);
            if (may_preempt) preempt_if_needed();
            leave();
            return pdPASS;
        }
        if (ticks == 0) break;
        // The deadline is fixed at the first wait. A sender woken for a free slot may find it
        // taken by another task and loop; it then waits only for what is left of its time, not for
        // the full ticks again.
        if (!has_deadline) {
            deadline = deadline_after(ticks);
            has_deadline = true;
        }
        const WakeReason reason = block(&queue->senders, deadline, WaitKind::QueueSend, queue);
        // After ObjectDeleted the record may already be freed, so the path out of the loop must
        // not read the queue. Other wake reasons go back to test for room.
        if (reason == WakeReason::Timeout || reason == WakeReason::ObjectDeleted) break;
    }
    leave();
    return errQUEUE_FULL;
}

// until: ticks is an absolute deadline rather than a wait.
BaseType_t receive(QueueDefinition* queue, void* buffer, TickType_t ticks, bool is_peek, bool may_preempt,
                   bool until = false) {
    Tcb* me = enter_call(may_preempt);
    // Taking a mutex has to record the holder and lend priorities, which take_semaphore does. A
    // peek changes no ownership, so it stays in the loop below and only looks at the count.
    if (is_mutex(queue) && !is_peek) {
        const BaseType_t result = take_semaphore(queue, me, ticks);
        leave();
        return result;
    }
    TickType_t deadline = 0;
    bool has_deadline = false;
    for (;;) {
        if (queue->count > 0) {
            copy_out(queue, buffer);
            if (is_peek) {
                // The item stays: another waiting receiver may have it.
                wake_first(queue->receivers, WakeReason::Event);
            } else {
                remove_front(queue);
                // One slot is free now, so one waiting sender is enough to wake.
                wake_first(queue->senders, WakeReason::Event);
            }
            if (may_preempt) preempt_if_needed();
            leave();
            return pdPASS;
        }
        // Tested after the count, so an item already there is received even when the deadline has
        // passed. With an absolute deadline of 100, the call gives up at tick 100 but still waits
        // at tick 99.
        if (until ? ticks <= clock_now() : ticks == 0) break;
        if (!has_deadline) {
            deadline = until ? ticks : deadline_after(ticks);
            has_deadline = true;
        }
        const WakeReason reason = block(&queue->receivers, deadline, WaitKind::QueueReceive, queue);
        if (reason == WakeReason::Timeout || reason == WakeReason::ObjectDeleted) break;
    }
    leave();
    return errQUEUE_EMPTY;
}

} // namespace

BaseType_t receive_until(QueueDefinition* queue, void* buffer, TickType_t deadline) {
    return receive(queue, buffer, deadline, false, true, true);
}

QueueDefinition* create_queue(UBaseType_t length, UBaseType_t item_size, uint8_t type) {
    // Refuses sizes whose sum would wrap and yield a block too small for its items: with a 32-bit
    // size_t, 65536 items of 65536 bytes would multiply to 0. Item size 0 is tested first because
    // it would divide by zero.
    if (item_size != 0 && length > (static_cast<size_t>(-1) - sizeof(QueueDefinition)) / item_size) return nullptr;
    const size_t storage_size = static_cast<size_t>(length) * item_size;
    // Record and items share one block, so vQueueDelete releases both with a single vPortFree.
    void* memory = pvPortMalloc(sizeof(QueueDefinition) + storage_size);
    if (memory == nullptr) return nullptr;
    return construct_queue(memory, static_cast<uint8_t*>(memory) + sizeof(QueueDefinition), length, item_size,
                           type, false);
}

QueueDefinition* construct_queue(void* record, uint8_t* storage, UBaseType_t length, UBaseType_t item_size,
                                 uint8_t type, bool is_static) {
    // The empty braces zero the fields not set below: count, read_index, holder and set. A queue
    // therefore starts empty and in no set; creators of mutexes and counting semaphores raise the
    // count afterwards.
    auto* queue = new (record) QueueDefinition {};
    queue->type = type;
    queue->length = length;
    queue->item_size = item_size;
    queue->storage = storage;
    queue->is_static = is_static;
    return queue;
}

void describe_queue(const void* object, char* text, size_t size) {
    const auto* queue = static_cast<const QueueDefinition*>(object);
    const char* name = registered_name(queue);
    const char* kind = is_mutex(queue) ? "mutex" : queue->item_size == 0 ? "semaphore" : "queue";
    char holder[48] = "";
    // A count of 0 means the mutex is taken. It can be taken and still have no holder, for example
    // after orphan_held_mutexes has cut it loose from its task.
    if (is_mutex(queue) && queue->count == 0) {
        snprintf(holder, sizeof(holder), " held by %s", queue->holder != nullptr ? queue->holder->name : "no task");
    }
    char address[32];
    object_text(object, address, sizeof(address));
    // The quotes and the name vanish together when the queue is not registered. A mutex registered
    // as bus and held by a task called net reads: mutex "bus", then the address, then held by net.
    snprintf(text, size, "%s %s%s%s%s%s", kind, name != nullptr ? "\"" : "", name != nullptr ? name : "",
             name != nullptr ? "\" " : "", address, holder);
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" QueueHandle_t xQueueGenericCreate(const UBaseType_t uxQueueLength, const UBaseType_t uxItemSize,
                                             const uint8_t ucQueueType) {
    configASSERT(uxQueueLength > 0);
    end_if_deleted();  // before anything is allocated
    return create_queue(uxQueueLength, uxItemSize, ucQueueType);
}

extern "C" BaseType_t xQueueGenericSend(QueueHandle_t xQueue, const void* const pvItemToQueue,
                                        TickType_t xTicksToWait, const BaseType_t xCopyPosition) {
    configASSERT(xQueue != nullptr);
    configASSERT(!(pvItemToQueue == nullptr && xQueue->item_size != 0));
    // On a longer queue that is full, copy_in would replace the front item, the oldest one, rather
    // than the latest.
    configASSERT(!(xCopyPosition == queueOVERWRITE && xQueue->length != 1));
    return send(xQueue, pvItemToQueue, xTicksToWait, xCopyPosition, true);
}

extern "C" BaseType_t xQueueGenericSendFromISR(QueueHandle_t xQueue, const void* const pvItemToQueue,
                                               BaseType_t* const pxHigherPriorityTaskWoken,
                                               const BaseType_t xCopyPosition) {
    configASSERT(xQueue != nullptr);
    configASSERT(!(pvItemToQueue == nullptr && xQueue->item_size != 0));
    configASSERT(!(xCopyPosition == queueOVERWRITE && xQueue->length != 1));
    // Zero ticks keep send() from ever reaching block(), which an interrupt handler must not do.
    const BaseType_t result = send(xQueue, pvItemToQueue, 0, xCopyPosition, false);
    // The flag is only ever set, never cleared, so a handler can pass one variable through several
    // calls and yield once at the end. It has to start it at pdFALSE itself. The lock is taken
    // again because send() has already released it.
    if (pxHigherPriorityTaskWoken != nullptr && result == pdPASS) {
        lock();
        if (higher_priority_ready()) *pxHigherPriorityTaskWoken = pdTRUE;
        unlock();
    }
    return result;
}

extern "C" BaseType_t xQueueGiveFromISR(QueueHandle_t xQueue, BaseType_t* const pxHigherPriorityTaskWoken) {
    configASSERT(xQueue != nullptr);
    configASSERT(xQueue->item_size == 0);
    // A mutex that is held cannot be given from an interrupt.
    configASSERT(!(is_mutex(xQueue) && xQueueGetMutexHolder(xQueue) != nullptr));
    return xQueueGenericSendFromISR(xQueue, nullptr, pxHigherPriorityTaskWoken, queueSEND_TO_BACK);
}

extern "C" BaseType_t xQueueReceive(QueueHandle_t xQueue, void* const pvBuffer, TickType_t xTicksToWait) {
    configASSERT(xQueue != nullptr);
    configASSERT(!(pvBuffer == nullptr && xQueue->item_size != 0));
    return receive(xQueue, pvBuffer, xTicksToWait, false, true);
}

extern "C" BaseType_t xQueuePeek(QueueHandle_t xQueue, void* const pvBuffer, TickType_t xTicksToWait) {
    configASSERT(xQueue != nullptr);
    configASSERT(!(pvBuffer == nullptr && xQueue->item_size != 0));
    return receive(xQueue, pvBuffer, xTicksToWait, true, true);
}

extern "C" BaseType_t xQueueReceiveFromISR(QueueHandle_t xQueue, void* const pvBuffer,
                                           BaseType_t* const pxHigherPriorityTaskWoken) {
    configASSERT(xQueue != nullptr);
    configASSERT(!(pvBuffer == nullptr && xQueue->item_size != 0));
    // As in the send form, zero ticks rule out waiting, and a sender woken by the freed slot is
    // reported through the flag instead of being switched to.
    const BaseType_t result = receive(xQueue, pvBuffer, 0, false, false);
    if (pxHigherPriorityTaskWoken != nullptr && result == pdPASS) {
        lock();
        if (higher_priority_ready()) *pxHigherPriorityTaskWoken = pdTRUE;
        unlock();
    }
    return result;
}

extern "C" BaseType_t xQueuePeekFromISR(QueueHandle_t xQueue, void* const pvBuffer) {
    configASSERT(xQueue != nullptr);
    configASSERT(pvBuffer != nullptr || xQueue->item_size == 0);
    return receive(xQueue, pvBuffer, 0, true, false);
}

extern "C" UBaseType_t uxQueueMessagesWaiting(const QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    enter();
    // For a semaphore this is the number of takes that would succeed now; for a mutex, 1 when free
    // and 0 when taken.
    const UBaseType_t count = xQueue->count;
    leave();
    return count;
}

extern "C" UBaseType_t uxQueueMessagesWaitingFromISR(const QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    lock();
    const UBaseType_t count = xQueue->count;
    unlock();
    return count;
}

extern "C" UBaseType_t uxQueueSpacesAvailable(const QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    enter();
    const UBaseType_t spaces = xQueue->length - xQueue->count;
    leave();
    return spaces;
}

// Fixed at creation: no lock needed.
extern "C" UBaseType_t uxQueueGetQueueItemSize(QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    return xQueue->item_size;
}

extern "C" UBaseType_t uxQueueGetQueueLength(QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    return xQueue->length;
}

extern "C" BaseType_t xQueueIsQueueEmptyFromISR(const QueueHandle_t xQueue) {
    // The answer is a snapshot: the lock is released before the comparison, so the queue may have
    // changed by the time the caller acts on it.
    return uxQueueMessagesWaitingFromISR(xQueue) == 0 ? pdTRUE : pdFALSE;
}

extern "C" BaseType_t xQueueIsQueueFullFromISR(const QueueHandle_t xQueue) {
    return uxQueueMessagesWaitingFromISR(xQueue) == xQueue->length ? pdTRUE : pdFALSE;
}

extern "C" BaseType_t xQueueGenericReset(QueueHandle_t xQueue, BaseType_t xNewQueue) {
    configASSERT(xQueue != nullptr);
    (void)xNewQueue;
    enter();
    // A mutex is left alone, because count 0 would mark it as taken without any holder to give it
    // back. The call still returns pdPASS.
    if (!is_mutex(xQueue)) {
        // Items are dropped by count alone; their bytes are not cleared. Waiting receivers are not
        // woken, since an empty queue has nothing for them.
        xQueue->count = 0;
        xQueue->read_index = 0;
        // Every waiting sender looks again; those that find no room wait on.
        wake_all(xQueue->senders, WakeReason::Event);
        preempt_if_needed();
    }
    leave();
    return pdPASS;
}

extern "C" void vQueueDelete(QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    enter();
    // Done while the record still exists, so the registry keeps no pointer to freed memory and no
    // old name for a later queue at the same address.
    unregister_queue(xQueue);
    // Tasks still waiting give up with a failure and never touch the queue again.
    wake_all(xQueue->senders, WakeReason::ObjectDeleted);
    wake_all(xQueue->receivers, WakeReason::ObjectDeleted);
    // Must come before the free: it unlinks the record from the holder's list and, if that was the
    // holder's last mutex, returns the holder to its base priority.
    if (is_mutex(xQueue)) forget_mutex(xQueue);
    if (!xQueue->is_static) vPortFree(xQueue);
    // Comes last, so a woken task of higher priority runs only once the deletion is complete.
    preempt_if_needed();
    leave();
}
