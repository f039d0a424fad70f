// Makes allocations fail on demand, so that the out-of-memory paths of kernel
// and service code can be tested. Linking this library wraps, at link time,
// every reference of the program's own code (not of the C and C++ libraries)
// to the allocators below, and hooks the RTOS heap:
//  - non-throwing operator new and new[]            (ALLOCATION_NOTHROW_NEW)
//  - throwing operator new and new[], used by the   (ALLOCATION_NEW)
//    standard containers; a refusal throws std::bad_alloc
//  - malloc, calloc, realloc, strdup, strndup,      (ALLOCATION_MALLOC)
//    posix_memalign, aligned_alloc; this includes the memory-policy functions
//  - pvPortMalloc, the RTOS heap behind tasks,      (ALLOCATION_RTOS_HEAP)
//    queues, semaphores, event groups and timers; host RTOS only
// Nothing is counted or refused outside an injection window (the lifetime of
// a FailAllocation); the wrappers forward to the real allocators, so the
// sanitizers keep seeing every block.
#pragma once

namespace nimbra::test {

enum AllocationKind : unsigned {
    ALLOCATION_NOTHROW_NEW = 1u << 0,
    ALLOCATION_NEW = 1u << 1,
    ALLOCATION_MALLOC = 1u << 2,
    ALLOCATION_RTOS_HEAP = 1u << 3,
    ALLOCATION_ANY = ALLOCATION_NOTHROW_NEW | ALLOCATION_NEW | ALLOCATION_MALLOC | ALLOCATION_RTOS_HEAP,
};

// An injection window. While alive, allocations of the chosen kinds are
// counted; number `skip` + 1 from now (and every later one, when
// `fail_all_after` is set) is refused, the `skip` before it succeed. Windows
// do not nest. Allocations of every task count, in the order they happen.
class FailAllocation {
public:
    explicit FailAllocation(int skip = 0, unsigned kinds = ALLOCATION_ANY, bool fail_all_after = false);
    ~FailAllocation();
    FailAllocation(const FailAllocation&) = delete;
    FailAllocation& operator=(const FailAllocation&) = delete;

    // How many allocations were refused so far.
    int refused_count() const;
    // How many allocations of the chosen kinds were asked for so far, refused ones included.
    int seen_count() const;
};

// The window of the older tests: non-throwing operator new only.
class FailNothrowAllocation : public FailAllocation {
public:
    explicit FailNothrowAllocation(int skip = 0, bool fail_all_after = false)
        : FailAllocation(skip, ALLOCATION_NOTHROW_NEW, fail_all_after) {}
};

} // namespace nimbra::test
