// Hand-overs between tasks, measured from the calling task, which must run at
// priority `priority`. Each partner task gives `done` when it has finished, so
// the caller knows it is gone; `done` is a binary semaphore owned by the caller.
// Only the public RTOS API is used.
#pragma once

#include <FreeRTOS.h>
#include <semphr.h>

namespace bench {

// Ping-pong with a task of equal priority through two binary semaphores:
// microseconds per round trip.
double pingpong_rtt_us(int rounds, UBaseType_t priority, SemaphoreHandle_t done);

// The caller holds a mutex and lets a higher task run, which blocks on the
// mutex; the give hands it over inside the call. Microseconds per round.
double mutex_handoff_round_us(int rounds, UBaseType_t priority, SemaphoreHandle_t done);

// Setting a bit wakes a higher task, which runs and waits again: microseconds
// per round.
double event_group_wake_us(int rounds, UBaseType_t priority, SemaphoreHandle_t done);

// Producer (the caller) and consumer of equal priority through a queue of
// `length` items of 8 bytes: items per second.
double queue_items_per_s(int items, UBaseType_t length, UBaseType_t priority, SemaphoreHandle_t done);

} // namespace bench
