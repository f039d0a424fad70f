/*
 * Allocation by memory policy. A policy names the alignment a block needs;
 * on this platform the functions map onto the system allocator (malloc,
 * calloc, realloc, free, and posix_memalign for aligned blocks). Every
 * failure is a null result; nothing is logged.
 *
 * Alignment rules:
 * - 0: no request, the allocator's natural alignment;
 * - 1 to 7: 8 bytes;
 * - any other power of two: that alignment;
 * - any other value (not a power of two): the allocation fails (null).
 *
 * The policy pointer must not be null; pass &MEMORY_POLICY_DEFAULT for no
 * special needs.
 */
#ifndef NIMBRA_MEMORY_H
#define NIMBRA_MEMORY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MemoryPolicy {
    /* Platform-specific; never read on this platform. */
    uint64_t platformData;
    /* Requested alignment in bytes; 0 for none. */
    size_t alignment;
} MemoryPolicy;

/* Both fields 0. */
extern const MemoryPolicy MEMORY_POLICY_DEFAULT;

/* `size` bytes aligned as the policy asks, or null. */
void* memory_alloc_with_policy(size_t size, const MemoryPolicy* policy);

/* `count` * `size` zero bytes aligned as the policy asks; null also when the product overflows. */
void* memory_calloc_with_policy(size_t count, size_t size, const MemoryPolicy* policy);

/* realloc: the policy is not consulted, so a moved block need not keep an earlier alignment. */
void* memory_realloc_with_policy(void* pointer, size_t size, const MemoryPolicy* policy);

/* Releases a block of any of the three functions above; null is ignored. */
void memory_free(void* pointer);

/* Does nothing on this platform. */
void memory_print_stats(void);

#ifdef __cplusplus
}
#endif

#endif
