// The hand-over between threads: the scheduler lock and one parking word per
// thread, both plain futex words.
//
// A thread waits for its turn on its own word. Giving it the turn is one
// store and one wake. The scheduler lock can pass with the turn: the woken
// thread then owns the lock without taking it, so the incoming task never
// contends for it with the outgoing one, and no condition variable is needed.
#pragma once

#include <atomic>
#include <stdint.h>
#include <time.h>

namespace host_rtos {

// A mutex on one futex word: 0 free, 1 taken, 2 taken with sleepers. Unlike
// a pthread mutex it may be released by another thread than the one that
// took it, which is what the hand-over of the lock needs.
class HandoverLock {
public:
    void lock();
    // Takes the lock only when it is free; never waits (for a signal handler).
    bool try_lock();
    void unlock();

private:
    std::atomic<uint32_t> state_ {0};
};

// True while the calling thread waits for its turn (await_turn*) or runs
// RTOS code marked with enter_rtos_code(). The preemption signal never
// switches a thread that is marked, nor one that holds the scheduler lock
// (its handler only try_lock()s it; preemption.cpp).
bool thread_in_rtos();
// Marks the calling thread around RTOS code that runs without the lock but
// must not be switched away from either (the heap's own lock).
void enter_rtos_code();
void leave_rtos_code();
// A task's thread leaves its task for good from inside marked code.
void leave_all_rtos_code();

// What a parked thread finds in its word.
enum ParkWord : uint32_t {
    PARK_WAITING = 0,  // no turn yet
    PARK_WOKEN = 1,    // its turn: it takes the lock itself
    PARK_HANDED = 2,   // its turn, and it owns the lock already
    PARK_TAKING = 3,   // a timed wait ended: it is taking the lock itself
};

// The parking place of one thread.
struct Parker {
    std::atomic<uint32_t> word {PARK_WAITING};
};

// Every function below but await_turn* is called with the lock held.

// Readies the word for the next wait: before the caller lets the lock go.
inline void prepare_to_park(Parker& parker) { parker.word.store(PARK_WAITING, std::memory_order_relaxed); }

// Gives a parked thread its turn; it takes the lock itself.
void unpark(Parker& parker);

// Gives a parked thread its turn and, with it, the caller's lock. Returns
// false when the thread is already taking the lock on its own (its timed
// wait ended): then it got a plain turn and the caller still owns the lock.
bool hand_over(Parker& parker);

// Waits, not holding the lock, until the thread's turn comes; returns holding
// the lock (handed over or taken).
void await_turn(HandoverLock& lock, Parker& parker);
// As await_turn, or until the monotonic clock reads deadline; returns false
// when the deadline ended the wait (the lock is held either way).
bool await_turn_until(HandoverLock& lock, Parker& parker, const timespec& deadline);

} // namespace host_rtos
