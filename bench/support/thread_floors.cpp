/*
 * Times plain threads doing the kind of work the RTOS benchmarks do with tasks. Each measurement
 * saves the caller's affinity, puts caller and partner on one CPU if asked, joins the partner and
 * then restores the affinity. The round trip and the ring both run on TurnGame, whose turn also
 * guards the ring's plain fields. The periodic measurement has no hand-overs: its thread sleeps
 * alone, and its wake times are read after the join.
 */
#include "thread_floors.h"

#include "bench_clock.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace bench {

namespace {

// The kernel sleeps only if the word still equals expected, so a turn given between the caller's
// load and this call makes it return at once instead of being lost. It may also return without a
// turn, so await checks in a loop.
void futex_wait(std::atomic<uint32_t>* word, uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Two threads hand a turn back and forth; each sleeps on its own word (or
// condition variable) until the other gives it the turn.
struct TurnGame {
    Waker waker;
    int rounds;
    std::atomic<uint32_t> turn[2] {};
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake[2] = {PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER};

    void give(int to) {
        switch (waker) {
            case Waker::Futex:
                turn[to].store(1, std::memory_order_release);
                futex_wake(&turn[to]);
                break;
            case Waker::AtomicWait:
                turn[to].store(1, std::memory_order_release);
                turn[to].notify_one();
                break;
            case Waker::Condition:
                pthread_mutex_lock(&mutex);
                // Stored under the mutex, so the signal cannot fall between the waiter's check and
                // its sleep; the mutex also does the ordering, so relaxed is enough.
                turn[to].store(1, std::memory_order_relaxed);
                pthread_cond_signal(&wake[to]);
                pthread_mutex_unlock(&mutex);
                break;
        }
    }

    void await(int me) {
        switch (waker) {
            case Waker::Futex:
                while (turn[me].load(std::memory_order_acquire) == 0) futex_wait(&turn[me], 0);
                break;
            case Waker::AtomicWait:
                turn[me].wait(0, std::memory_order_acquire);
                break;
            case Waker::Condition:
                pthread_mutex_lock(&mutex);
                while (turn[me].load(std::memory_order_relaxed) == 0) pthread_cond_wait(&wake[me], &mutex);
                pthread_mutex_unlock(&mutex);
                break;
        }
        // Uses up the turn so that the next await sleeps again. No new turn is overwritten: the
        // other side gives again only after this one has handed the turn on.
        turn[me].store(0, std::memory_order_relaxed);
    }
};

// Moves the caller to one_cpu (when >= 0) and starts the partner thread
// there; the caller's affinity before the call is left in *saved.
pthread_t start_partner_thread(void* (*routine)(void*), void* argument, int one_cpu, cpu_set_t* saved) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Read before the move below, or finish_partner_thread would restore the single CPU.
    sched_getaffinity(0, sizeof(*saved), saved);
    if (one_cpu >= 0) {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        CPU_SET(one_cpu, &cpus);
        pthread_attr_setaffinity_np(&attributes, sizeof(cpus), &cpus);
        sched_setaffinity(0, sizeof(cpus), &cpus);
    }
    pthread_t partner;
    pthread_create(&partner, &attributes, routine, argument);
    pthread_attr_destroy(&attributes);
    return partner;
}

void finish_partner_thread(pthread_t partner, const cpu_set_t& saved) {
    // Joined first, since the partner works on objects that live on the caller's stack.
    pthread_join(partner, nullptr);
    sched_setaffinity(0, sizeof(saved), &saved);
}

void* turn_partner(void* argument) {
    auto* game = static_cast<TurnGame*>(argument);
    for (int i = 0; i < game->rounds; i++) {
        game->await(1);
        game->give(0);
    }
    return nullptr;
}

struct Ring {
    // The rounds stay 0 because ring_consumer stops by items, not by rounds.
    TurnGame game {Waker::Futex, 0};
    int items = 0;
    uint64_t slots[FLOOR_RING_LENGTH] {};
    // Filled slots. A plain int is enough, because only the side holding the turn touches it.
    int count = 0;
};

void* ring_consumer(void* argument) {
    auto* ring = static_cast<Ring*>(argument);
    uint64_t sum = 0;
    for (int received = 0; received < ring->items;) {
        ring->game.await(1);
        for (int i = 0; i < ring->count; i++) sum += ring->slots[i];
        received += ring->count;
        ring->count = 0;
        ring->game.give(0);
    }
    // Returning a bit of the sum keeps the compiler from dropping the slot reads.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(sum & 1));
}

struct Sleeper {
    int periods;
    int64_t period_us;
    std::vector<Clock::time_point> wakes;
};

void* periodic_sleeper(void* argument) {
    auto* sleeper = static_cast<Sleeper*>(argument);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    // One wake more than periods, since n intervals need n + 1 wakes.
    for (int i = 0; i <= sleeper->periods; i++) {
        // Added to the previous target, not to the current time, so a late wake does not push the
        // later ones back.
        next.tv_nsec += sleeper->period_us * 1000;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            next.tv_sec++;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        sleeper->wakes.push_back(Clock::now());
    }
    return nullptr;
}

} // namespace

int current_cpu() {
    const int cpu = sched_getcpu();
    return cpu >= 0 ? cpu : 0;
}

double thread_round_trip_us(Waker waker, int rounds, int one_cpu) {
    TurnGame game {waker, rounds};
    cpu_set_t saved;
    const pthread_t partner = start_partner_thread(turn_partner, &game, one_cpu, &saved);
    const auto start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        game.give(1);
        game.await(0);
    }
    const double elapsed = micros_since(start);
    finish_partner_thread(partner, saved);
    return elapsed / rounds;
}

double ring_items_per_s(int items, int one_cpu) {
    Ring ring;
    ring.items = items;
    cpu_set_t saved;
    const pthread_t consumer = start_partner_thread(ring_consumer, &ring, one_cpu, &saved);
    const auto start = Clock::now();
    // With 20 items the ring goes over as 16 and then 4; the consumer adds up the same counts, so
    // both sides stop after the same hand-over.
    for (int sent = 0; sent < items;) {
        while (ring.count < FLOOR_RING_LENGTH && sent < items) ring.slots[ring.count++] = static_cast<uint64_t>(sent++);
        ring.game.give(1);
        ring.game.await(0);
    }
    const double elapsed = micros_since(start);
    finish_partner_thread(consumer, saved);
    return items / (elapsed / 1e6);
}

PeriodicWakes periodic_thread_wakes(int periods, int64_t period_us, int one_cpu) {
    Sleeper sleeper {periods, period_us, {}};
    sleeper.wakes.reserve(static_cast<size_t>(periods) + 1);
    cpu_set_t saved;
    const pthread_t thread = start_partner_thread(periodic_sleeper, &sleeper, one_cpu, &saved);
    finish_partner_thread(thread, saved);
    PeriodicWakes wakes {0, 0, 0};
    for (size_t i = 1; i < sleeper.wakes.size(); i++) {
        const double interval = std::chrono::duration<double, std::micro>(sleeper.wakes[i] - sleeper.wakes[i - 1]).count();
        // With a period of 1000, wakes at 0, 1100 and 2000 give intervals of 1100 and 900: the
        // mean interval is 1000, yet the mean error is 100.
        const double error = std::fabs(interval - static_cast<double>(period_us));
        wakes.mean_interval_us += interval;
        wakes.mean_error_us += error;
        wakes.max_error_us = std::max(wakes.max_error_us, error);
    }
    const double count = static_cast<double>(sleeper.wakes.size() - 1);
    wakes.mean_interval_us /= count;
    wakes.mean_error_us /= count;
    return wakes;
}

} // namespace bench
