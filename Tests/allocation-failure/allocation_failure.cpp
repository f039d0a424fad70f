/*
 * Decides for each intercepted allocation whether it goes through or fails. The FailAllocation
 * constructor loads the counters below and then arms the chosen kinds; every wrapper and the RTOS
 * heap hook asks should_refuse with its own kind, and either forwards the request or fails in the
 * way its allocator reports failure. The counters are shared by the whole process, so two windows
 * at once would overwrite each other's settings.
 */
#include "allocation_failure.h"

#include <FreeRTOS.h>
#ifdef NIMBRA_HOST_RTOS_HEAP_HOOK
#include <host_rtos.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Bit mask of AllocationKind values; 0 outside a window, which makes should_refuse return at once.
std::atomic<unsigned> armed_kinds {0};
// Allocations still to let through before refusing; negative: refuse none.
std::atomic<int> remaining {-1};
std::atomic<bool> keeps_refusing {false};
// This count and `seen` are reset when a window opens, not when it closes.
std::atomic<int> refused {0};
std::atomic<int> seen {0};

// Counts the request, then uses up one of the allowed ones. With a skip of 2, `remaining` goes 2,
// 1, 0 over two successes and the third request is refused. It then becomes -1, so later requests
// pass, or stays at 0 when keeps_refusing is set, so they all fail.
bool should_refuse(nimbra::test::AllocationKind kind) {
    if ((armed_kinds.load(std::memory_order_acquire) & kind) == 0) return false;
    seen++;
    int left = remaining.load();
    while (left >= 0) {
        if (left == 0) {
            if (!keeps_refusing.load()) remaining.store(-1);
            refused++;
            return true;
        }
        // On failure the exchange reloads `left` with the current value, so the loop decides again
        // from what another thread left there.
        if (remaining.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}

#ifdef NIMBRA_HOST_RTOS_HEAP_HOOK
BaseType_t refuse_rtos_allocation(size_t) {
    return should_refuse(nimbra::test::ALLOCATION_RTOS_HEAP) ? pdTRUE : pdFALSE;
}
#endif

} // namespace

namespace nimbra::test {

FailAllocation::FailAllocation(int skip, unsigned kinds, bool fail_all_after) {
    refused.store(0);
    seen.store(0);
    keeps_refusing.store(fail_all_after);
    remaining.store(skip);
#ifdef NIMBRA_HOST_RTOS_HEAP_HOOK
    vHostRtosSetHeapFailureHook(refuse_rtos_allocation);
#endif
    // Armed last: the release store pairs with the acquire load in should_refuse, so a thread that
    // sees the new mask also sees the counters set above.
    armed_kinds.store(kinds, std::memory_order_release);
}

FailAllocation::~FailAllocation() {
    // Disarmed first, so that requests starting after this pass uncounted while the rest is reset.
    armed_kinds.store(0, std::memory_order_release);
#ifdef NIMBRA_HOST_RTOS_HEAP_HOOK
    vHostRtosSetHeapFailureHook(nullptr);
#endif
    remaining.store(-1);
    keeps_refusing.store(false);
}

int FailAllocation::refused_count() const {
    return refused.load();
}

int FailAllocation::seen_count() const {
    return seen.load();
}

} // namespace nimbra::test

// The link-time wrappers (-Wl,--wrap=NAME turns the program's references to
// NAME into __wrap_NAME, and __real_NAME into the original). The C++ names
// are the mangled ones of operator new.
using nimbra::test::ALLOCATION_MALLOC;
using nimbra::test::ALLOCATION_NEW;
using nimbra::test::ALLOCATION_NOTHROW_NEW;

extern "C" {

void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
char* __real_strdup(const char* text);
char* __real_strndup(const char* text, size_t size);
int __real_posix_memalign(void** pointer, size_t alignment, size_t size);
void* __real_aligned_alloc(size_t alignment, size_t size);
void* __real__Znwm(size_t size);
void* __real__Znam(size_t size);
void* __real__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) noexcept;
void* __real__ZnamRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) noexcept;

void* __wrap_malloc(size_t size) {
    return should_refuse(ALLOCATION_MALLOC) ? nullptr : __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
    return should_refuse(ALLOCATION_MALLOC) ? nullptr : __real_calloc(count, size);
}

void* __wrap_realloc(void* pointer, size_t size) {
    // A refused realloc leaves the block as it was.
    return should_refuse(ALLOCATION_MALLOC) ? nullptr : __real_realloc(pointer, size);
}

char* __wrap_strdup(const char* text) {
    return should_refuse(ALLOCATION_MALLOC) ? nullptr : __real_strdup(text);
}

char* __wrap_strndup(const char* text, size_t size) {
    return should_refuse(ALLOCATION_MALLOC) ? nullptr : __real_strndup(text, size);
}

int __wrap_posix_memalign(void** pointer, size_t alignment, size_t size) {
    // This function reports failure through its return value, so a refusal gives ENOMEM and leaves
    // `*pointer` unwritten.
    return should_refuse(ALLOCATION_MALLOC) ? ENOMEM : __real_posix_memalign(pointer, alignment, size);
}

void* __wrap_aligned_alloc(size_t alignment, size_t size) {
    return should_refuse(ALLOCATION_MALLOC) ? nullptr : __real_aligned_alloc(alignment, size);
}

void* __wrap__Znwm(size_t size) {
    // Callers of the throwing form do not test for null, so a refusal has to arrive as an
    // exception.
    if (should_refuse(ALLOCATION_NEW)) throw std::bad_alloc();
    return __real__Znwm(size);
}

void* __wrap__Znam(size_t size) {
    if (should_refuse(ALLOCATION_NEW)) throw std::bad_alloc();
    return __real__Znam(size);
}

void* __wrap__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) noexcept {
    // Declared noexcept, so a refusal is a null pointer here. The separate kind lets a test refuse
    // this form while containers still get their memory.
    return should_refuse(ALLOCATION_NOTHROW_NEW) ? nullptr : __real__ZnwmRKSt9nothrow_t(size, tag);
}

void* __wrap__ZnamRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) noexcept {
    return should_refuse(ALLOCATION_NOTHROW_NEW) ? nullptr : __real__ZnamRKSt9nothrow_t(size, tag);
}

} // extern "C"
