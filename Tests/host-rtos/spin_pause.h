// The body of the tests' busy-wait loops. Nothing, so that a loop makes no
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

inline void spin_pause() {
#ifdef SPIN_PAUSE_READS_CLOCK
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
}
