// The queue record, shared by the queue, semaphore and mutex units. A queue
// holds `length` items of `item_size` bytes in a ring after the record; a
// semaphore has items of size 0 and counts them; a mutex is a semaphore of
// length 1 with a holder.
#pragma once

#include "queue.h"
#include "scheduler.h"

struct QueueDefinition {
    uint8_t type;
    UBaseType_t length;
    UBaseType_t item_size;
    UBaseType_t count;
    UBaseType_t read_index;  // position of the front item
    uint8_t* storage;

    host_rtos::WaitList senders;    // waiting for room
    host_rtos::WaitList receivers;  // waiting for an item (or to take the semaphore)

    // Mutexes only.
    host_rtos::Tcb* holder;
    UBaseType_t recursion;
    QueueDefinition* next_held;  // the holder's other mutexes

    QueueDefinition* set;       // the queue set this queue is a member of, or null
    UBaseType_t trace_number;   // vQueueSetQueueNumber
    bool is_static;             // record and storage belong to the application
};

namespace host_rtos {

inline bool is_mutex(const QueueDefinition* queue) {
    return queue->type == queueQUEUE_TYPE_MUTEX || queue->type == queueQUEUE_TYPE_RECURSIVE_MUTEX;
}

// Allocates and initialises a queue record; null when the heap is exhausted.
QueueDefinition* create_queue(UBaseType_t length, UBaseType_t item_size, uint8_t type);
// Initialises a queue record in memory the caller provides, its items in storage.
QueueDefinition* construct_queue(void* record, uint8_t* storage, UBaseType_t length, UBaseType_t item_size,
                                 uint8_t type, bool is_static);

// Copies an item in at the back, the front or over the one item (queueOVERWRITE).
void copy_in(QueueDefinition* queue, const void* item, BaseType_t position);
// An item arrived (count_grew: the count went up, it replaced none). Wakes the
// first receiver, or for a member of a queue set posts the member to its set
// instead (queue_set.cpp).
void announce_item(QueueDefinition* queue, bool count_grew);

// Receives an item, waiting at most until the tick deadline (portMAX_DELAY: no
// limit): for the timer service, whose deadline must not move with the time
// spent on the way into the call.
BaseType_t receive_until(QueueDefinition* queue, void* buffer, TickType_t deadline);

// Semaphore take and mutex give, with the lock held (the queue unit forwards mutexes here).
BaseType_t take_semaphore(QueueDefinition* queue, Tcb* me, TickType_t ticks);
BaseType_t give_mutex(QueueDefinition* queue, Tcb* me, bool may_preempt);
// Takes a deleted mutex out of its holder's list.
void forget_mutex(QueueDefinition* queue);

// Registry access with the lock held.
const char* registered_name(const QueueDefinition* queue);
void unregister_queue(const QueueDefinition* queue);
void register_queue(QueueDefinition* queue, const char* name);

} // namespace host_rtos
