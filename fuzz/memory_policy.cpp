// The memory-policy functions with arbitrary sizes, counts and alignments, as
// a sequence of allocations, reallocations and frees over a few slots. Each
// block is filled and read back in full (the sanitizer sees any shortfall);
// alignment follows the documented rules; calloc zero-fills; realloc keeps
// the contents; an overflowing count * size gives null.
#include "fuzz_support.h"

#include "nimbra/memory.h"

#include <algorithm>
#include <array>
#include <cstddef>

using nimbra::fuzz::FuzzInput;

// Impossible sizes are answered with null rather than reported.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// Blocks stay small enough for the fuzzer's memory limits; far larger
// requests are made impossible (beyond any address space) instead.
constexpr size_t LARGEST_BLOCK = 1 << 16;
constexpr size_t IMPOSSIBLE = static_cast<size_t>(1) << 62;
constexpr size_t LARGEST_ALIGNMENT = 1 << 16;

struct Slot {
    unsigned char* block = nullptr;
    size_t size = 0;
    unsigned char fill = 0;
};

bool is_power_of_two(size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

size_t size_of(FuzzInput& input) {
    const uint8_t kind = input.byte();
    if (kind == 0xFF) return IMPOSSIBLE + input.u16();
    return input.u32() % (LARGEST_BLOCK + 1);
}

size_t alignment_of(FuzzInput& input) {
    const uint8_t kind = input.byte() % 4;
    if (kind == 0) return 0;
    if (kind == 1) return input.byte();
    if (kind == 2) return static_cast<size_t>(1) << (input.byte() % 17);
    const size_t raw = input.u64();
    // A huge power of two would reserve more than the fuzzer allows.
    return is_power_of_two(raw) && raw > LARGEST_ALIGNMENT ? LARGEST_ALIGNMENT : raw;
}

// Whether `block` may be the answer for `alignment`, and whether null must be.
void check_alignment(const void* block, size_t alignment) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    if (alignment == 0) {
        if (block != nullptr) FUZZ_CHECK(address % alignof(std::max_align_t) == 0);
    } else if (alignment < 8) {
        if (block != nullptr) FUZZ_CHECK(address % 8 == 0);
    } else if (is_power_of_two(alignment)) {
        if (block != nullptr) FUZZ_CHECK(address % alignment == 0);
    } else {
        FUZZ_CHECK(block == nullptr);
    }
}

void fill(Slot& slot, unsigned char value) {
    slot.fill = value;
    std::memset(slot.block, value, slot.size);
}

bool holds(const unsigned char* block, size_t size, unsigned char value) {
    return std::all_of(block, block + size, [value](unsigned char c) { return c == value; });
}

void release(Slot& slot) {
    memory_free(slot.block);
    slot = Slot {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    std::array<Slot, 4> slots {};
    for (int step = 0; step < 16 && !input.is_empty(); step++) {
        const uint8_t operation = input.byte();
        Slot& slot = slots[operation >> 6];
        const unsigned char value = input.byte();
        const MemoryPolicy policy {input.u64(), alignment_of(input)};
        switch (operation % 4) {
            case 0: {
                release(slot);
                const size_t wanted = size_of(input);
                slot.block = static_cast<unsigned char*>(memory_alloc_with_policy(wanted, &policy));
                check_alignment(slot.block, policy.alignment);
                if (wanted >= IMPOSSIBLE) FUZZ_CHECK(slot.block == nullptr);
                if (slot.block != nullptr) {
                    slot.size = wanted;
                    fill(slot, value);
                }
                break;
            }
            case 1: {
                release(slot);
                const size_t count = input.byte() == 0xFF ? input.u64() : input.u16();
                const size_t each = size_of(input);
                size_t total = 0;
                const bool overflows = __builtin_mul_overflow(count, each, &total);
                // Kept within the limits unless it cannot succeed anyway.
                if (!overflows && total > LARGEST_BLOCK && total < IMPOSSIBLE) break;
                slot.block = static_cast<unsigned char*>(memory_calloc_with_policy(count, each, &policy));
                if (overflows || total >= IMPOSSIBLE) {
                    FUZZ_CHECK(slot.block == nullptr);
                    break;
                }
                check_alignment(slot.block, policy.alignment);
                if (slot.block != nullptr) {
                    slot.size = total;
                    FUZZ_CHECK(holds(slot.block, total, 0));
                    fill(slot, value);
                }
                break;
            }
            case 2: {
                // A size of 0 frees or not as the C library likes; it is left out.
                const size_t wanted = std::max<size_t>(size_of(input), 1);
                void* grown = memory_realloc_with_policy(slot.block, wanted, &policy);
                if (grown == nullptr) {
                    // The old block stays as it was.
                    if (slot.block != nullptr) FUZZ_CHECK(holds(slot.block, slot.size, slot.fill));
                    break;
                }
                slot.block = static_cast<unsigned char*>(grown);
                FUZZ_CHECK(holds(slot.block, std::min(slot.size, wanted), slot.fill));
                slot.size = wanted;
                fill(slot, value);
                break;
            }
            default:
                if (slot.block != nullptr) FUZZ_CHECK(holds(slot.block, slot.size, slot.fill));
                release(slot);
                break;
        }
    }
    for (Slot& slot : slots) release(slot);
    return 0;
}
