#include "clock.h"

#include "host_rtos.h"
#include "scheduler.h"

#include <atomic>

namespace host_rtos {

namespace {

std::atomic<bool> is_virtual {false};
std::atomic<bool> is_started {false};
std::atomic<int64_t> start_ns {0};
std::atomic<TickType_t> skipped {0};
// Monotonic time at which the virtual clock last moved (for its nanoseconds).
std::atomic<int64_t> virtual_moved_ns {0};
// Explored clock: the tick clock is explored_ns alone.
std::atomic<bool> is_explored {false};
std::atomic<int64_t> explored_ns {0};

int64_t monotonic_ns() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace

void clock_start() {
    start_ns.store(monotonic_ns(), std::memory_order_relaxed);
    virtual_moved_ns.store(start_ns.load(std::memory_order_relaxed), std::memory_order_relaxed);
    is_started.store(true, std::memory_order_release);
}

TickType_t clock_now() {
    if (!is_started.load(std::memory_order_acquire)) return 0;
    if (is_explored.load(std::memory_order_relaxed)) {
        return static_cast<TickType_t>(explored_ns.load(std::memory_order_relaxed) / NANOS_PER_TICK);
    }
    if (is_virtual.load(std::memory_order_relaxed)) return skipped.load(std::memory_order_relaxed);
    const int64_t elapsed = monotonic_ns() - start_ns.load(std::memory_order_relaxed);
    return static_cast<TickType_t>(elapsed / NANOS_PER_TICK) + skipped.load(std::memory_order_relaxed);
}

int64_t clock_now_ns() {
    if (!is_started.load(std::memory_order_acquire)) return 0;
    if (is_explored.load(std::memory_order_relaxed)) return explored_ns.load(std::memory_order_relaxed);
    if (is_virtual.load(std::memory_order_relaxed)) {
        // Within a tick the wall clock's time since the last move, kept below
        // the next tick, so that a trace shows how long each run lasted.
        int64_t within = monotonic_ns() - virtual_moved_ns.load(std::memory_order_relaxed);
        if (within >= NANOS_PER_TICK) within = NANOS_PER_TICK - 1;
        if (within < 0) within = 0;
        return static_cast<int64_t>(skipped.load(std::memory_order_relaxed)) * NANOS_PER_TICK + within;
    }
    const int64_t elapsed = monotonic_ns() - start_ns.load(std::memory_order_relaxed);
    return elapsed + static_cast<int64_t>(skipped.load(std::memory_order_relaxed)) * NANOS_PER_TICK;
}

bool clock_is_virtual() { return is_virtual.load(std::memory_order_relaxed); }

void clock_skip_to(TickType_t tick) {
    if (is_explored.load(std::memory_order_relaxed)) {
        const int64_t at = static_cast<int64_t>(tick) * NANOS_PER_TICK;
        if (at > explored_ns.load(std::memory_order_relaxed)) explored_ns.store(at, std::memory_order_relaxed);
        return;
    }
    const TickType_t now = clock_now();
    if (tick > now) {
        skipped.fetch_add(tick - now, std::memory_order_relaxed);
        virtual_moved_ns.store(monotonic_ns(), std::memory_order_relaxed);
    }
}

void clock_use_explored() {
    is_virtual.store(true, std::memory_order_relaxed);
    is_explored.store(true, std::memory_order_relaxed);
}

bool clock_is_explored() { return is_explored.load(std::memory_order_relaxed); }

void clock_advance_ns(int64_t nanoseconds) {
    // Written only with the scheduler lock held: a plain add is enough.
    explored_ns.store(explored_ns.load(std::memory_order_relaxed) + nanoseconds, std::memory_order_relaxed);
}

void clock_advance(TickType_t ticks) {
    if (is_explored.load(std::memory_order_relaxed)) {
        clock_advance_ns(static_cast<int64_t>(ticks) * NANOS_PER_TICK);
        return;
    }
    skipped.fetch_add(ticks, std::memory_order_relaxed);
    virtual_moved_ns.store(monotonic_ns(), std::memory_order_relaxed);
}

timespec clock_real_time_of(TickType_t tick) {
    // Far deadlines are capped; the waiter looks at the clock again when it wakes.
    constexpr TickType_t MAX_WAIT_TICKS = 1000000000ULL;
    const TickType_t skipped_now = skipped.load(std::memory_order_relaxed);
    TickType_t real_ticks = tick > skipped_now ? tick - skipped_now : 0;
    if (real_ticks > MAX_WAIT_TICKS) real_ticks = MAX_WAIT_TICKS;
    const int64_t at = start_ns.load(std::memory_order_relaxed) + static_cast<int64_t>(real_ticks) * NANOS_PER_TICK;
    timespec result {};
    result.tv_sec = at / 1000000000LL;
    result.tv_nsec = at % 1000000000LL;
    return result;
}

} // namespace host_rtos

extern "C" void vHostRtosUseVirtualClock(void) {
    // The clock cannot change its nature once ticks have been handed out.
    configASSERT(!host_rtos::scheduler_started());
    host_rtos::is_virtual.store(true, std::memory_order_relaxed);
}

extern "C" BaseType_t xHostRtosIsVirtualClock(void) { return host_rtos::clock_is_virtual() ? pdTRUE : pdFALSE; }
