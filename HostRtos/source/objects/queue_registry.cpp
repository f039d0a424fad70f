// The queue registry: names of queues for debugging tools and the deadlock
// report. Names are kept by pointer, as given.
#include "queue_object.h"

namespace host_rtos {

namespace {

struct RegistryEntry {
    const char* name;
    const QueueDefinition* queue;
};

// An entry whose queue is null is free, so the zeroed table starts out empty.
constinit RegistryEntry registry[configQUEUE_REGISTRY_SIZE] {};

} // namespace

const char* registered_name(const QueueDefinition* queue) {
    for (const RegistryEntry& entry : registry) {
        if (entry.queue == queue) return entry.name;
    }
    return nullptr;
}

// A queue that was never registered changes nothing, so vQueueDelete can call this for any queue.
void unregister_queue(const QueueDefinition* queue) {
    for (RegistryEntry& entry : registry) {
        if (entry.queue == queue) entry = RegistryEntry {nullptr, nullptr};
    }
}

void register_queue(QueueDefinition* queue, const char* name) {
    RegistryEntry* free_entry = nullptr;
    for (RegistryEntry& entry : registry) {
        // The scan goes on past a free entry because the queue may be registered further along.
        // With entry 0 free and the queue in entry 1, renaming updates entry 1 instead of adding a
        // duplicate.
        if (entry.queue == queue) {
            entry.name = name;
            return;
        }
        if (entry.queue == nullptr && free_entry == nullptr) free_entry = &entry;
    }
    // When the table is full the name is dropped without an error.
    if (free_entry != nullptr) *free_entry = RegistryEntry {name, queue};
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" void vQueueAddToRegistry(QueueHandle_t xQueue, const char* pcQueueName) {
    configASSERT(xQueue != nullptr);
    if (pcQueueName == nullptr) return;
    lock();
    register_queue(xQueue, pcQueueName);
    unlock();
}

extern "C" void vQueueUnregisterQueue(QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    lock();
    unregister_queue(xQueue);
    unlock();
}

extern "C" const char* pcQueueGetName(QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    lock();
    const char* name = registered_name(xQueue);
    unlock();
    // This is the pointer given at registration, so the string must outlive the entry.
    return name;
}
