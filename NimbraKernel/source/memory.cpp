#include "nimbra/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

[[maybe_unused]] constexpr const char* TAG = "memory";

// posix_memalign wants a power of two that is a multiple of the pointer size.
constexpr size_t MINIMUM_ALIGNMENT = 8;

// The alignment handed to posix_memalign, or 0 when the request cannot be met.
size_t normalizeAlignment(size_t alignment) {
    if (alignment < MINIMUM_ALIGNMENT) {
        return MINIMUM_ALIGNMENT;
    }
    const bool is_power_of_two = (alignment & (alignment - 1)) == 0;
    return is_power_of_two ? alignment : 0;
}

void* aligned_alloc_with_policy(size_t size, size_t alignment) {
    const size_t normalized = normalizeAlignment(alignment);
    if (normalized == 0) {
        return nullptr;
    }
    void* pointer = nullptr;
    if (posix_memalign(&pointer, normalized, size) != 0) {
        return nullptr;
    }
    return pointer;
}

} // namespace

extern "C" const MemoryPolicy MEMORY_POLICY_DEFAULT = {0, 0};

void* memory_alloc_with_policy(size_t size, const MemoryPolicy* policy) {
    if (policy->alignment == 0) {
        return malloc(size);
    }
    return aligned_alloc_with_policy(size, policy->alignment);
}

void* memory_calloc_with_policy(size_t count, size_t size, const MemoryPolicy* policy) {
    const size_t total = count * size;
    // calloc would refuse the overflow as well; checked first so that both paths
    // fail alike, also under allocators that treat it as a fatal error.
    if (count != 0 && total / count != size) {
        return nullptr;
    }
    if (policy->alignment == 0) {
        return calloc(count, size);
    }
    void* pointer = aligned_alloc_with_policy(total, policy->alignment);
    if (pointer != nullptr) {
        memset(pointer, 0, total);
    }
    return pointer;
}

void* memory_realloc_with_policy(void* pointer, size_t size, const MemoryPolicy* policy) {
    (void)policy;
    return realloc(pointer, size);
}

void memory_free(void* pointer) {
    free(pointer);
}

void memory_print_stats(void) {}
