// Wall-clock and CPU-time helpers shared by the benchmark programs.
#pragma once

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

// Microseconds of wall-clock time since start.
double micros_since(Clock::time_point start);

// CPU seconds the whole process has used so far.
double process_cpu_seconds();

} // namespace bench
