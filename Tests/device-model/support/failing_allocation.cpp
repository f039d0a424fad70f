#include "support/failing_allocation.h"

#include <atomic>
#include <new>

namespace {

std::atomic<bool> fail_next {false};

} // namespace

namespace nimbra::test {

void fail_next_nothrow_allocation() {
    fail_next = true;
}

bool nothrow_failure_pending() {
    return fail_next;
}

} // namespace nimbra::test

// Forwards to the ordinary operator new, so that delete matches it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (fail_next.exchange(false)) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
