/*
 * Plain mutex over an RTOS mutex semaphore (with priority inheritance).
 * Not re-entrant: a task that locks a mutex it holds blocks for ever.
 * Embedded by value in what it guards; for tasks only, never interrupts.
 */
#ifndef NIMBRA_CONCURRENT_MUTEX_H
#define NIMBRA_CONCURRENT_MUTEX_H

#include <FreeRTOS.h>
#include <semphr.h>

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Mutex {
    /* Null before construction and after destruction. */
    SemaphoreHandle_t handle;
} Mutex;

/* Creates the RTOS mutex. A null handle (RTOS heap exhausted) is kept as it comes. */
static inline void mutex_construct(Mutex* mutex) {
    mutex->handle = xSemaphoreCreateMutex();
}

/* Deletes the RTOS mutex; no task may hold it or wait on it. */
static inline void mutex_destruct(Mutex* mutex) {
    vSemaphoreDelete(mutex->handle);
    mutex->handle = NULL;
}

/* Takes the mutex, waiting for ever. */
static inline void mutex_lock(Mutex* mutex) {
    (void)xSemaphoreTake(mutex->handle, portMAX_DELAY);
}

/* Takes the mutex within `timeout` ticks (0 polls once); true when taken. */
static inline bool mutex_try_lock(Mutex* mutex, TickType_t timeout) {
    return xSemaphoreTake(mutex->handle, timeout) == pdTRUE;
}

/* Gives the mutex back; only the holder may do so. */
static inline void mutex_unlock(Mutex* mutex) {
    (void)xSemaphoreGive(mutex->handle);
}

#ifdef __cplusplus
}

namespace nimbra {

/* Holds a Mutex for the lifetime of the scope. */
class MutexGuard {
public:
    explicit MutexGuard(Mutex& mutex) : mutex_(mutex) { mutex_lock(&mutex_); }
    ~MutexGuard() { mutex_unlock(&mutex_); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& mutex_;
};

} // namespace nimbra
#endif

#endif
