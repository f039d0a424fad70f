// Checks on tick counts measured by the tests.
#pragma once

#include <doctest/doctest.h>

#include <FreeRTOS.h>

namespace concurrency_test {

// The virtual clock skips the time in which every task is blocked, but the
// time that tasks spend running, task switches included, still passes: a
// measured span can be a few ticks longer than the delays and timeouts it
// contains (tens of ticks on an overloaded machine), never shorter. Lower
// bounds are exact; upper bounds allow this slack, and the tests' periods are
// chosen so that it cannot change a count or hide a wrong wait.
constexpr TickType_t RUNNING_TIME_SLACK = 50;

} // namespace concurrency_test

// `actual` ticks are `expected` ticks, up to the running time of the tasks.
#define CHECK_TICKS(actual, expected)                                                        \
    do {                                                                                     \
        const TickType_t measured_ticks = (actual);                                          \
        const TickType_t expected_ticks = (expected);                                        \
        CHECK_GE(measured_ticks, expected_ticks);                                            \
        CHECK_LE(measured_ticks, expected_ticks + concurrency_test::RUNNING_TIME_SLACK);     \
    } while (0)
