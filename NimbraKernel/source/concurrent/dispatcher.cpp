#include "concurrent/dispatcher_data.h"

#include "nimbra/concurrent/event_group.h"
#include "nimbra/log.h"

#include <cstddef>
#include <new>

#include "try_append.h"

namespace {

constexpr const char* TAG = "Dispatcher";

// The event flag that signals queued work.
constexpr uint32_t WAIT_FLAG = 1;

// Queue length regarded as backpressure: warned about, never refused.
constexpr size_t BACKPRESSURE_WARNING_COUNT = 100;

// The consumer's lock attempts; on failure it simply tries again.
constexpr TickType_t CONSUMER_LOCK_TIMEOUT = 10;

bool is_shut_down(const DispatcherData* dispatcher) {
    return dispatcher->shutdown.load(std::memory_order_acquire);
}

} // namespace

DispatcherData* dispatcher_alloc(void) {
    DispatcherData* dispatcher = nullptr;
    NIMBRA_TRY {
        // The queue allocates already when it is constructed, and throws when it cannot.
        dispatcher = new (std::nothrow) DispatcherData();
    } NIMBRA_CATCH_BAD_ALLOC {
        return nullptr;
    }
    if (dispatcher == nullptr) {
        return nullptr;
    }
    mutex_construct(&dispatcher->mutex);
    event_group_construct(&dispatcher->eventGroup);
    // Both come from the RTOS heap, which may be exhausted as well.
    if (dispatcher->mutex.handle == nullptr || dispatcher->eventGroup == nullptr) {
        if (dispatcher->mutex.handle != nullptr) mutex_destruct(&dispatcher->mutex);
        if (dispatcher->eventGroup != nullptr) event_group_destruct(&dispatcher->eventGroup);
        delete dispatcher;
        return nullptr;
    }
    dispatcher->shutdown.store(false, std::memory_order_release);
    return dispatcher;
}

void dispatcher_free(DispatcherData* dispatcher) {
    dispatcher->shutdown.store(true, std::memory_order_release);
    // Waits for a dispatch or consume step that holds the lock right now.
    mutex_lock(&dispatcher->mutex);
    mutex_unlock(&dispatcher->mutex);
    event_group_destruct(&dispatcher->eventGroup);
    mutex_destruct(&dispatcher->mutex);
    delete dispatcher;
}

error_t dispatcher_dispatch_timed(DispatcherData* dispatcher, void* context, DispatcherFunction function,
                                  TickType_t timeout) {
    if (!mutex_try_lock(&dispatcher->mutex, timeout)) {
        return ERROR_TIMEOUT;
    }
    if (is_shut_down(dispatcher)) {
        mutex_unlock(&dispatcher->mutex);
        return ERROR_INVALID_STATE;
    }
    if (!nimbra::try_append(dispatcher->queue, QueuedItem {function, context})) {
        mutex_unlock(&dispatcher->mutex);
        return ERROR_OUT_OF_MEMORY;
    }
    const size_t length = dispatcher->queue.size();
    mutex_unlock(&dispatcher->mutex);

    // Once per crossing, so that a long backlog does not flood the log.
    if (length == BACKPRESSURE_WARNING_COUNT) {
        log_generic(LOG_LEVEL_WARNING, TAG, "Backpressure: %zu items queued", length);
    }

    if (event_group_set(dispatcher->eventGroup, WAIT_FLAG) != ERROR_NONE) {
        return ERROR_RESOURCE;
    }
    return ERROR_NONE;
}

error_t dispatcher_consume_timed(DispatcherData* dispatcher, TickType_t timeout) {
    const error_t waited = event_group_wait(dispatcher->eventGroup, WAIT_FLAG, false, true, nullptr, timeout);
    if (waited == ERROR_TIMEOUT) {
        return ERROR_TIMEOUT;
    }
    if (waited != ERROR_NONE) {
        return ERROR_RESOURCE;
    }
    if (is_shut_down(dispatcher)) {
        return ERROR_INVALID_STATE;
    }

    bool has_more_work = true;
    do {
        if (!mutex_try_lock(&dispatcher->mutex, CONSUMER_LOCK_TIMEOUT)) {
            continue;
        }
        if (dispatcher->queue.empty()) {
            mutex_unlock(&dispatcher->mutex);
            has_more_work = false;
        } else {
            const QueuedItem item = dispatcher->queue.front();
            dispatcher->queue.pop();
            mutex_unlock(&dispatcher->mutex);
            // Outside the lock: the item may dispatch more work. The loop goes on
            // until it sees the queue empty, so that such work, even from the
            // last item, runs in this same call.
            item.function(item.context);
        }
    } while (has_more_work && !is_shut_down(dispatcher));
    return ERROR_NONE;
}
