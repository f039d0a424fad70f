// Futex words for the scheduler lock and the parking of threads. Memory
// order: every word is written with release and read with acquire, so that
// whatever the lock guards is seen by the thread that receives the turn.
#include "handover.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host_rtos {

namespace {

uint32_t* address_of(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// Sleeps while the word holds expected (returns at once when it does not).
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected) {
    syscall(SYS_futex, address_of(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// As futex_wait, until an absolute time of the monotonic clock; false once it has passed.
bool futex_wait_until(std::atomic<uint32_t>& word, uint32_t expected, const timespec& deadline) {
    const long result = syscall(SYS_futex, address_of(word), FUTEX_WAIT_BITSET_PRIVATE, expected, &deadline,
                                nullptr, FUTEX_BITSET_MATCH_ANY);
    return result == 0 || errno != ETIMEDOUT;
}

void futex_wake_one(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, address_of(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// After a turn came: the lock is the thread's if it was handed over, else it takes it.
void own_lock_after_turn(HandoverLock& lock, uint32_t word) {
    if (word != PARK_HANDED) lock.lock();
}

} // namespace

void HandoverLock::lock() {
    uint32_t seen = 0;
    if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
    if (seen != 2) seen = state_.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
        futex_wait(state_, 2);
        seen = state_.exchange(2, std::memory_order_acquire);
    }
}

void HandoverLock::unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) futex_wake_one(state_);
}

void unpark(Parker& parker) {
    if (parker.word.exchange(PARK_WOKEN, std::memory_order_release) == PARK_WAITING) futex_wake_one(parker.word);
}

bool hand_over(Parker& parker) {
    uint32_t expected = PARK_WAITING;
    if (parker.word.compare_exchange_strong(expected, PARK_HANDED, std::memory_order_release,
                                            std::memory_order_relaxed)) {
        futex_wake_one(parker.word);
        return true;
    }
    unpark(parker);
    return false;
}

void await_turn(HandoverLock& lock, Parker& parker) {
    uint32_t word = parker.word.load(std::memory_order_acquire);
    while (word == PARK_WAITING) {
        futex_wait(parker.word, PARK_WAITING);
        word = parker.word.load(std::memory_order_acquire);
    }
    own_lock_after_turn(lock, word);
}

bool await_turn_until(HandoverLock& lock, Parker& parker, const timespec& deadline) {
    uint32_t word = parker.word.load(std::memory_order_acquire);
    while (word == PARK_WAITING) {
        if (!futex_wait_until(parker.word, PARK_WAITING, deadline)) {
            // Timed out, unless a turn is given meanwhile: then it counts.
            if (parker.word.compare_exchange_strong(word, PARK_TAKING, std::memory_order_acquire)) {
                lock.lock();
                return false;
            }
            break;
        }
        word = parker.word.load(std::memory_order_acquire);
    }
    own_lock_after_turn(lock, word);
    return true;
}

} // namespace host_rtos
