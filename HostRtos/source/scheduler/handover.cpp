// Futex words for the scheduler lock and the parking of threads. Memory
// order: every word is written with release and read with acquire, so that
// whatever the lock guards is seen by the thread that receives the turn.
#include "handover.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define HOST_RTOS_SLICED_WAITS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOST_RTOS_SLICED_WAITS 1
#endif
#endif

namespace host_rtos {

namespace {

// Initial-exec: reading it from the preemption signal's handler must never
// allocate (the program's own thread-local storage, fixed at thread start).
__attribute__((tls_model("initial-exec"))) thread_local int rtos_code_depth = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool is_parking = false;

uint32_t* address_of(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

long futex_wait_bitset(std::atomic<uint32_t>& word, uint32_t expected, const timespec* deadline) {
    return syscall(SYS_futex, address_of(word), FUTEX_WAIT_BITSET_PRIVATE, expected, deadline, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
}

#ifdef HOST_RTOS_SLICED_WAITS
// The thread sanitizer holds a signal back until the thread it is for enters
// an intercepted function, and a raw futex wait is none: a thread parked for
// good would never run its handler. Waits are cut into short slices with a
// clock reading, which is intercepted, after each.
constexpr long SLICE_NS = 10 * 1000 * 1000;

timespec monotonic_now() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

bool is_before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec slice_end() {
    timespec end = monotonic_now();
    end.tv_nsec += SLICE_NS;
    if (end.tv_nsec >= 1000000000L) {
        end.tv_sec++;
        end.tv_nsec -= 1000000000L;
    }
    return end;
}
#endif

// Sleeps while the word holds expected (returns at once when it does not, or
// now and then for no reason: callers look at the word again).
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected) {
#ifdef HOST_RTOS_SLICED_WAITS
    const timespec end = slice_end();
    futex_wait_bitset(word, expected, &end);
    monotonic_now();
#else
    futex_wait_bitset(word, expected, nullptr);
#endif
}

// As futex_wait, until an absolute time of the monotonic clock; false once it has passed.
bool futex_wait_until(std::atomic<uint32_t>& word, uint32_t expected, const timespec& deadline) {
#ifdef HOST_RTOS_SLICED_WAITS
    const timespec end = slice_end();
    const bool is_slice = is_before(end, deadline);
    const long result = futex_wait_bitset(word, expected, is_slice ? &end : &deadline);
    const int error = errno;
    monotonic_now();
    return result == 0 || error != ETIMEDOUT || is_slice;
#else
    const long result = futex_wait_bitset(word, expected, &deadline);
    return result == 0 || errno != ETIMEDOUT;
#endif
}

void futex_wake_one(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, address_of(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// After a turn came: the lock is the thread's if it was handed over, else it takes it.
void own_lock_after_turn(HandoverLock& lock, uint32_t word) {
    if (word != PARK_HANDED) lock.lock();
    is_parking = false;
}

} // namespace

bool thread_in_rtos() { return is_parking || rtos_code_depth > 0; }
void enter_rtos_code() { rtos_code_depth++; }
void leave_rtos_code() { rtos_code_depth--; }
void leave_all_rtos_code() { rtos_code_depth = 0; }

void HandoverLock::lock() {
    uint32_t seen = 0;
    if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
    if (seen != 2) seen = state_.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
        futex_wait(state_, 2);
        seen = state_.exchange(2, std::memory_order_acquire);
    }
}

bool HandoverLock::try_lock() {
    uint32_t seen = 0;
    return state_.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed);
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
    is_parking = true;
    uint32_t word = parker.word.load(std::memory_order_acquire);
    while (word == PARK_WAITING) {
        futex_wait(parker.word, PARK_WAITING);
        word = parker.word.load(std::memory_order_acquire);
    }
    own_lock_after_turn(lock, word);
}

bool await_turn_until(HandoverLock& lock, Parker& parker, const timespec& deadline) {
    is_parking = true;
    uint32_t word = parker.word.load(std::memory_order_acquire);
    while (word == PARK_WAITING) {
        if (!futex_wait_until(parker.word, PARK_WAITING, deadline)) {
            // Timed out, unless a turn is given meanwhile: then it counts.
            if (parker.word.compare_exchange_strong(word, PARK_TAKING, std::memory_order_acquire)) {
                lock.lock();
                is_parking = false;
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
