/*
 * System events: the kernel's process-wide publish/subscribe channel.
 *
 * A subscriber registers a callback and a context for one event type. An
 * emission hands one event record to every subscriber of its type,
 * synchronously, on the emitting task, in subscription order. The set of
 * receivers is fixed when the emission starts: the callbacks run from a
 * snapshot of the subscription list, with no kernel lock held, so a callback
 * may subscribe, unsubscribe or emit (a nested emission finishes before the
 * outer one calls its next subscriber). A subscription removed after an
 * emission began still receives that emission, with its recorded context.
 *
 * All three operations take a lock: call them from tasks, not interrupts.
 * Nothing is logged.
 */
#ifndef NIMBRA_SYSTEM_EVENT_H
#define NIMBRA_SYSTEM_EVENT_H

#include "nimbra/error.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Event ids. 0 to 2 are reserved; nothing emits them. */
typedef enum KernelEventType {
    /* data: address of a FileSystem* variable holding the mounted file system; data_size 8. */
    KERNEL_EVENT_FILE_SYSTEM_MOUNTED = 3,
    /* data: address of a FileSystem* variable holding the unmounted file system; data_size 8. */
    KERNEL_EVENT_FILE_SYSTEM_UNMOUNTED = 4,
    /* data: address of a const char* variable holding the service id; data_size 8. */
    KERNEL_EVENT_SERVICE_STARTED = 5,
    /* data: address of a const char* variable holding the service id; data_size 8. */
    KERNEL_EVENT_SERVICE_STOPPED = 6
} KernelEventType;

/*
 * What a callback receives. The record and what `data` points to are valid
 * only while the callback runs: copy values out, never keep the pointers.
 */
typedef struct KernelEvent {
    KernelEventType type;
    /* Microseconds since boot, read once when the emission began. */
    int64_t timestamp;
    /* The emitter's payload, passed through uncopied. */
    const void* data;
    size_t data_size;
} KernelEvent;

typedef void (*KernelEventCallback)(const KernelEvent* event, void* context);

typedef struct KernelEventSubscription {
    KernelEventType type;
    KernelEventCallback callback;
    /* Handed back to the callback unchanged; never read or freed here. */
    void* context;
} KernelEventSubscription;

/*
 * Subscribes `callback` (not null) with `context` to `type`. No duplicate
 * check: subscribing twice means being called twice. Returns ERROR_NONE, or
 * ERROR_OUT_OF_MEMORY (nothing subscribed) when the list cannot grow.
 */
error_t system_event_subscribe(KernelEventType type, KernelEventCallback callback, void* context);

/*
 * Removes the oldest subscription of `callback` to `type` (the context is
 * not compared). Returns ERROR_NONE, or ERROR_NOT_FOUND when none matched.
 */
error_t system_event_unsubscribe(KernelEventType type, KernelEventCallback callback);

/*
 * Calls every current subscriber of `type` with one event record carrying
 * `data` and `data_size`. Returns ERROR_NONE, or ERROR_OUT_OF_MEMORY when the
 * snapshot of subscribers cannot be allocated (no subscriber is then called).
 * An emission without subscribers allocates nothing.
 */
error_t system_event_emit(KernelEventType type, const void* data, size_t data_size);

#ifdef __cplusplus
}
#endif

#endif
