/*
 * Reads the clocks behind the benchmarks' figures: steady time for intervals, monotonic
 * nanoseconds for wake times and process CPU time for load, keeping no state between calls.
 */
#include "bench_clock.h"

#include <ctime>

namespace bench {

double micros_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

int64_t monotonic_ns() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double process_cpu_seconds() {
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace bench
