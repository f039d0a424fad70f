#include "allocation_failure.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace {

// Allocations still to let through before refusing; negative: refuse none.
std::atomic<int> remaining {-1};
std::atomic<bool> keeps_refusing {false};
std::atomic<int> refused {0};

bool should_refuse() {
    int left = remaining.load();
    while (left >= 0) {
        if (left == 0) {
            if (!keeps_refusing.load()) remaining.store(-1);
            refused++;
            return true;
        }
        if (remaining.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}

} // namespace

namespace nimbra::test {

FailNothrowAllocation::FailNothrowAllocation(int skip, bool fail_all_after) {
    refused.store(0);
    keeps_refusing.store(fail_all_after);
    remaining.store(skip);
}

FailNothrowAllocation::~FailNothrowAllocation() {
    remaining.store(-1);
    keeps_refusing.store(false);
}

int FailNothrowAllocation::refused_count() const {
    return refused.load();
}

} // namespace nimbra::test

// The replacements take memory from the throwing forms, so that every block
// is released by the matching ordinary operator delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (should_refuse()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (should_refuse()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
