// The tick clock. Real: milliseconds of the monotonic clock since the
// scheduler started. Virtual: the ticks skipped while every task was blocked
// plus the ticks credited for computing (one per tick period of CPU time a
// task spends on the processor in one stretch, see tick_interrupt.cpp); it
// never follows the wall clock.
#pragma once

#include "FreeRTOS.h"

#include <time.h>

namespace host_rtos {

void clock_start();
// Ticks now; 0 before the scheduler starts. Lock-free.
TickType_t clock_now();
bool clock_is_virtual();
// Nanoseconds of the tick clock (the skipped time included; on the virtual
// clock the wall clock's time within the current tick); 0 before the start.
int64_t clock_now_ns();
// Moves the virtual clock forward so that it reads at least tick.
void clock_skip_to(TickType_t tick);
// Explored clock (a schedule seed): time passes only as the explorer says,
// never with the real clock, so that a seed gives the same times again.
void clock_use_explored();
bool clock_is_explored();
// Moves the explored clock forward by a stretch of computing.
void clock_advance_ns(int64_t nanoseconds);
// Moves the virtual clock forward by ticks.
void clock_advance(TickType_t ticks);
// Nanoseconds of one tick.
constexpr int64_t NANOS_PER_TICK = 1000000000LL / configTICK_RATE_HZ;
// Monotonic-clock time at which the clock will read tick (for timed waits).
timespec clock_real_time_of(TickType_t tick);

} // namespace host_rtos
