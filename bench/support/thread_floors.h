// The machine's own floors for the benchmarks: the same work done by plain
// threads, placed as the host RTOS places its tasks (all on one CPU), so that
// a figure divided by its floor is what the RTOS adds.
#pragma once

#include <cstdint>

namespace bench {

// How a plain thread sleeps until the other gives it the turn.
enum class Waker { Futex, AtomicWait, Condition };

// The CPU the calling thread runs on now (0 when unknown).
int current_cpu();

// Round trip between two threads handing a turn back and forth, each sleeping
// on its own word (or condition variable): microseconds per round trip. With
// one_cpu >= 0 both threads run on that CPU for the measurement.
double thread_round_trip_us(Waker waker, int rounds, int one_cpu);

// Length of the ring of ring_items_per_s: a queue measured against it has
// the same length.
constexpr int FLOOR_RING_LENGTH = 16;

// Producer and consumer threads through a ring of FLOOR_RING_LENGTH items: each fills or
// drains the ring, then hands the turn to the other, as two tasks of equal
// priority do through a queue of that length. Items per second.
double ring_items_per_s(int items, int one_cpu);

// A plain thread on one_cpu waking `periods` times on an absolute grid of
// period_us with clock_nanosleep: the mean interval between its wakes and the
// mean and worst distance of the intervals from the period, in microseconds.
struct PeriodicWakes {
    double mean_interval_us;
    double mean_error_us;
    double max_error_us;
};
PeriodicWakes periodic_thread_wakes(int periods, int64_t period_us, int one_cpu);

} // namespace bench
