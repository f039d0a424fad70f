#include "nimbra/system_event.h"

#include "nimbra/concurrent/mutex.h"

#include <FreeRTOS.h>
#include <task.h>

#include <ctime>
#include <new>
#include <sys/time.h>
#include <vector>

#include "try_append.h"

#include "nimbra/check.h"

namespace {

// Owns the subscription lock. A static object, so the lock exists from static
// initialisation (before the scheduler starts) until process exit.
class KernelEventMutex {
public:
    KernelEventMutex() { mutex_construct(&mutex); }
    ~KernelEventMutex() { mutex_destruct(&mutex); }
    KernelEventMutex(const KernelEventMutex&) = delete;
    KernelEventMutex& operator=(const KernelEventMutex&) = delete;

    Mutex mutex;
};

std::vector<KernelEventSubscription> subscriptions;
KernelEventMutex subscriptions_mutex;

int64_t get_micros_since_boot() {
#if defined(CLOCK_MONOTONIC)
    timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC, &now) == 0) {
        return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }
    timeval wall {};
    gettimeofday(&wall, nullptr);
    return static_cast<int64_t>(wall.tv_sec) * 1000000 + wall.tv_usec;
#else
    // No POSIX clock (a bare-metal C library): the RTOS tick counts since boot.
    return static_cast<int64_t>(xTaskGetTickCount()) * portTICK_PERIOD_MS * 1000;
#endif
}

} // namespace

extern "C" error_t system_event_subscribe(KernelEventType type, KernelEventCallback callback, void* context) {
    check(callback != nullptr);
    nimbra::MutexGuard guard(subscriptions_mutex.mutex);
    // Duplicates are not looked for: a callback subscribed twice to one type runs twice per event.
    const bool is_added = nimbra::try_append(subscriptions, KernelEventSubscription {type, callback, context});
    return is_added ? ERROR_NONE : ERROR_OUT_OF_MEMORY;
}

extern "C" error_t system_event_unsubscribe(KernelEventType type, KernelEventCallback callback) {
    nimbra::MutexGuard guard(subscriptions_mutex.mutex);
    for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
        if (it->type == type && it->callback == callback) {
            // Only the first match goes, whatever its context; erase invalidates the iterator, so
            // the loop must end here.
            subscriptions.erase(it);
            return ERROR_NONE;
        }
    }
    return ERROR_NOT_FOUND;
}

extern "C" error_t system_event_emit(KernelEventType type, const void* data, size_t data_size) {
    // Stamped before the lock: the time of the call, not of the delivery.
    const KernelEvent event {type, get_micros_since_boot(), data, data_size};

    KernelEventSubscription* snapshot = nullptr;
    size_t count = 0;
    {
        // Counting and copying share one lock hold, so the array sized by the first pass fits the
        // second.
        nimbra::MutexGuard guard(subscriptions_mutex.mutex);
        for (const auto& subscription : subscriptions) {
            if (subscription.type == type) count++;
        }
        if (count == 0) return ERROR_NONE;
        snapshot = new (std::nothrow) KernelEventSubscription[count];
        if (snapshot == nullptr) return ERROR_OUT_OF_MEMORY;
        size_t index = 0;
        for (const auto& subscription : subscriptions) {
            if (subscription.type == type) snapshot[index++] = subscription;
        }
    }

    // The lock is released: callbacks may subscribe, unsubscribe or emit.
    for (size_t index = 0; index < count; index++) {
        // A callback unsubscribed after the copy still gets this event, so its context must
        // outlive the delivery. The event is a local, valid only during the call.
        snapshot[index].callback(&event, snapshot[index].context);
    }
    delete[] snapshot;
    return ERROR_NONE;
}
