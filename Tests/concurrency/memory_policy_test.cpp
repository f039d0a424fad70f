/*
 * Checks allocation under a policy: which alignments are honoured or refused, that calloc
 * zero-fills even reused memory, that count times size may not wrap, and that realloc keeps the
 * contents. Blocks from the alloc, calloc and realloc variants all go back through the same
 * memory_free. Since fresh memory is often zero anyway, the zero-fill cases first free a block of
 * the same size filled with a non-zero pattern.
 */
#include "nimbra/memory.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

MemoryPolicy aligned_to(size_t alignment) {
    return MemoryPolicy {0, alignment};
}

bool is_aligned(const void* pointer, size_t alignment) {
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

bool is_all_zero(const void* pointer, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(pointer);
    for (size_t i = 0; i < size; i++) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// Dirties a block of `size` bytes and frees it, so that a later block of the
// same size is likely to reuse non-zero memory.
void leave_dirty_block(size_t size, const MemoryPolicy& policy) {
    void* block = memory_alloc_with_policy(size, &policy);
    REQUIRE_NE(block, nullptr);
    memset(block, 0xa5, size);
    memory_free(block);
}

} // namespace

TEST_CASE("memory policy: the default policy allocates plainly and calloc zero-fills") {
    // An alignment of 0 asks for none, which is how the default differs from the aligned policies
    // below.
    CHECK_EQ(MEMORY_POLICY_DEFAULT.platformData, 0u);
    CHECK_EQ(MEMORY_POLICY_DEFAULT.alignment, 0u);

    void* block = memory_alloc_with_policy(100, &MEMORY_POLICY_DEFAULT);
    REQUIRE_NE(block, nullptr);
    memset(block, 0x5a, 100);
    block = memory_realloc_with_policy(block, 1000, &MEMORY_POLICY_DEFAULT);
    REQUIRE_NE(block, nullptr);
    // Byte 99 is the last one of the old block, so a copy that is one byte short shows here.
    CHECK_EQ(static_cast<unsigned char*>(block)[99], 0x5a);
    memory_free(block);

    leave_dirty_block(32, MEMORY_POLICY_DEFAULT);
    // 4 times 8 is 32 bytes, the size of the block just dirtied.
    void* zeroed = memory_calloc_with_policy(4, 8, &MEMORY_POLICY_DEFAULT);
    REQUIRE_NE(zeroed, nullptr);
    CHECK(is_all_zero(zeroed, 32));
    memory_free(zeroed);
}

// Requests from 1 to 8 all give 8, even 3 and 7, which are not powers of two. Above 8 only powers
// of two are honoured: 16 gives 16, while 9, 24 or 4097 make alloc and calloc return null instead
// of rounding.
TEST_CASE("memory policy: every alignment rule") {
    struct Case {
        size_t requested;
        size_t honoured; // 0: the allocation must fail
    };
    const Case cases[] = {
        {1, 8},       {3, 8},       {7, 8},       {8, 8},     {16, 16},   {32, 32},
        {64, 64},     {128, 128},   {256, 256},   {512, 512}, {4096, 4096}, {65536, 65536},
        {9, 0},       {24, 0},      {100, 0},     {255, 0},   {257, 0},   {384, 0},
        {3000, 0},    {4097, 0},    {std::numeric_limits<size_t>::max(), 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.requested);
        const MemoryPolicy policy = aligned_to(c.requested);
        void* block = memory_alloc_with_policy(200, &policy);
        // 25 times 8 makes the same 200 bytes as the plain allocation.
        void* zeroed = memory_calloc_with_policy(25, 8, &policy);
        if (c.honoured == 0) {
            CHECK_EQ(block, nullptr);
            CHECK_EQ(zeroed, nullptr);
        } else {
            REQUIRE_NE(block, nullptr);
            REQUIRE_NE(zeroed, nullptr);
            CHECK(is_aligned(block, c.honoured));
            CHECK(is_aligned(zeroed, c.honoured));
            CHECK(is_all_zero(zeroed, 200));
            // The whole block is usable (a sanitizer build sees any overrun).
            memset(block, 0xff, 200);
        }
        // In the refused cases both pointers are null, so this also relies on memory_free
        // accepting null.
        memory_free(block);
        memory_free(zeroed);
    }
}

TEST_CASE("memory policy: aligned calloc zero-fills reused memory") {
    const MemoryPolicy policy = aligned_to(64);
    // Reuse of the dirty block is likely but not certain, so several rounds raise the chance of
    // meeting it. Its 512 bytes equal 64 times 8.
    for (int round = 0; round < 4; round++) {
        leave_dirty_block(512, policy);
        void* zeroed = memory_calloc_with_policy(64, 8, &policy);
        REQUIRE_NE(zeroed, nullptr);
        CHECK(is_aligned(zeroed, 64));
        CHECK(is_all_zero(zeroed, 512));
        memory_free(zeroed);
    }
}

TEST_CASE("memory policy: an overflowing count times size gives null") {
    const size_t max = std::numeric_limits<size_t>::max();
    const MemoryPolicy policy = aligned_to(16);
    struct Case {
        size_t count;
        size_t size;
    };
    // Each product exceeds size_t. The first wraps to exactly 0 and the second to max - 1, so an
    // unchecked multiplication could turn the first into a tiny request that succeeds.
    const Case cases[] = {{2, max / 2 + 1}, {max, 2}, {max / 4, 8}, {1u << 20, max >> 10}};
    for (const Case& c : cases) {
        CAPTURE(c.count);
        CAPTURE(c.size);
        CHECK_EQ(memory_calloc_with_policy(c.count, c.size, &policy), nullptr);
        CHECK_EQ(memory_calloc_with_policy(c.count, c.size, &MEMORY_POLICY_DEFAULT), nullptr);
    }
}

// An overflow test that divides by the count has to leave out zero. Null and a block are both
// accepted here, but a block must still be aligned.
TEST_CASE("memory policy: a zero count with an aligned policy is not an overflow") {
    const MemoryPolicy policy = aligned_to(32);
    // posix_memalign may hand out a unique block or null for 0 bytes; either
    // way memory_free accepts the result.
    void* block = memory_calloc_with_policy(0, 16, &policy);
    if (block != nullptr) CHECK(is_aligned(block, 32));
    memory_free(block);
}

TEST_CASE("memory policy: realloc keeps the contents of an aligned block") {
    const MemoryPolicy policy = aligned_to(256);
    auto* block = static_cast<unsigned char*>(memory_alloc_with_policy(64, &policy));
    REQUIRE_NE(block, nullptr);
    for (int i = 0; i < 64; i++) block[i] = static_cast<unsigned char>(i);
    // Growing from 64 to 100000 bytes makes a move likely. After success only `grown` may be used
    // or freed; the checks cover its contents, not its alignment.
    auto* grown = static_cast<unsigned char*>(memory_realloc_with_policy(block, 100000, &policy));
    REQUIRE_NE(grown, nullptr);
    for (int i = 0; i < 64; i++) CHECK_EQ(grown[i], i);
    memory_free(grown);
    // Only has to run through; its output is not checked.
    memory_print_stats();
}
