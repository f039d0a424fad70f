// Bytes in use on the general-purpose heap and on the RTOS heap, to show that
// an operation, failed or not, leaves nothing allocated behind.
#pragma once

#include <cstddef>

namespace nimbra::test {

struct HeapUsage {
    size_t general;
    size_t rtos;
    bool operator==(const HeapUsage&) const = default;
};

HeapUsage heap_usage();

// Lets the idle task reclaim deleted tasks and the timer service run pended releases.
void settle_heaps();

// Under the leak checker: true when it finds no leak now. Elsewhere: true.
bool finds_no_leak();

} // namespace nimbra::test
