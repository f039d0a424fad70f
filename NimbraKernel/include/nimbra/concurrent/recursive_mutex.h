/*
 * Recursive mutex over an RTOS recursive-mutex semaphore. The holder may
 * take it again; every take needs one give before another task can take it.
 */
#ifndef NIMBRA_CONCURRENT_RECURSIVE_MUTEX_H
#define NIMBRA_CONCURRENT_RECURSIVE_MUTEX_H

#include <FreeRTOS.h>
#include <semphr.h>

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RecursiveMutex {
    /* Null before construction and after destruction. */
    SemaphoreHandle_t handle;
} RecursiveMutex;

/* Creates the RTOS recursive mutex. A null handle is kept as it comes. */
static inline void recursive_mutex_construct(RecursiveMutex* mutex) {
    mutex->handle = xSemaphoreCreateRecursiveMutex();
}

/* Deletes the RTOS object; no task may hold it or wait on it. */
static inline void recursive_mutex_destruct(RecursiveMutex* mutex) {
    vSemaphoreDelete(mutex->handle);
    mutex->handle = NULL;
}

/* Takes the mutex (again), waiting for ever. */
static inline void recursive_mutex_lock(RecursiveMutex* mutex) {
    (void)xSemaphoreTakeRecursive(mutex->handle, portMAX_DELAY);
}

/* Takes the mutex (again) within `timeout` ticks; true when taken. */
static inline bool recursive_mutex_try_lock(RecursiveMutex* mutex, TickType_t timeout) {
    return xSemaphoreTakeRecursive(mutex->handle, timeout) == pdTRUE;
}

/* Gives one take back. */
static inline void recursive_mutex_unlock(RecursiveMutex* mutex) {
    (void)xSemaphoreGiveRecursive(mutex->handle);
}

/* True while any task holds the mutex, whether or not it is the caller. */
static inline bool recursive_mutex_is_locked(RecursiveMutex* mutex) {
    return xSemaphoreGetMutexHolder(mutex->handle) != NULL;
}

#ifdef __cplusplus
}

namespace nimbra {

/* Holds a RecursiveMutex for the lifetime of the scope. */
class RecursiveMutexGuard {
public:
    explicit RecursiveMutexGuard(RecursiveMutex& mutex) : mutex_(mutex) { recursive_mutex_lock(&mutex_); }
    ~RecursiveMutexGuard() { recursive_mutex_unlock(&mutex_); }
    RecursiveMutexGuard(const RecursiveMutexGuard&) = delete;
    RecursiveMutexGuard& operator=(const RecursiveMutexGuard&) = delete;

private:
    RecursiveMutex& mutex_;
};

} // namespace nimbra
#endif

#endif
