// Wall-clock and CPU-time helpers shared by the benchmark programs.
#pragma once

#include <chrono>
#include <cstdint>

namespace bench {

using Clock = std::chrono::steady_clock;

// Microseconds of wall-clock time since start.
double micros_since(Clock::time_point start);

// Nanoseconds on CLOCK_MONOTONIC, the clock an absolute clock_nanosleep uses.
int64_t monotonic_ns();

// CPU seconds the whole process has used so far.
double process_cpu_seconds();

} // namespace bench
