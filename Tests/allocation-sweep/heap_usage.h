// Bytes in use on the general-purpose heap and on the RTOS heap, to show that
// an operation, failed or not, leaves nothing allocated behind. The general
// figure is the C library's in the default build and the sanitizer's under
// AddressSanitizer; under ThreadSanitizer, whose heap the C library's figures
// do not see (and whose own count includes its fork bookkeeping), it stays
// constant and only the RTOS heap is compared.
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
