// The body of the tests' busy-wait loops, and how late a preemption of them may be. Nothing, so that a loop makes no
// call at all, except under the thread sanitizer: it delivers a signal to a
// thread only when the thread enters a function it intercepts, so there the
// loop reads the clock (intercepted) for the host RTOS's preemption signal
// to arrive.
#pragma once

#include <time.h>

#if defined(__SANITIZE_THREAD__)
#define SPIN_PAUSE_READS_CLOCK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SPIN_PAUSE_READS_CLOCK 1
#endif
#endif

// Ticks by which a preemption may come late: under the thread sanitizer the
// signal waits for the next intercepted call and the spinning code spends
// most of its time in the sanitizer's runtime, where no point is safe.
#ifdef SPIN_PAUSE_READS_CLOCK
constexpr unsigned long LATE_PREEMPTION_TICKS = 50;
#else
constexpr unsigned long LATE_PREEMPTION_TICKS = 1;
#endif

inline void spin_pause() {
#ifdef SPIN_PAUSE_READS_CLOCK
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    // No call, but a side effect: a loop without one may be assumed to end,
    // and clang in Release drops an endless one altogether.
    asm volatile("" : : : "memory");
}
