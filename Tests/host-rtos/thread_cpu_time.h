// CPU time of the calling thread, for test loops that compute for a while
// without RTOS calls.
#pragma once

#include <time.h>

inline double thread_cpu_ms() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
