// Shared pieces of the fuzz targets: typed reads of the fuzzer's bytes, a
// buffer between guard bytes, and a property check that reports a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A broken property is a finding: libFuzzer stores the input that caused it.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            fprintf(stderr, "property failed: %s\n\tat %s:%d\n", #condition, __FILE__, __LINE__); \
            abort();                                                                            \
        }                                                                                       \
    } while (0)

namespace nimbra::fuzz {

// The fuzzer's bytes read front to back as typed values; past the end every value is 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
    uint64_t u64() { return static_cast<uint64_t>(u32()) | static_cast<uint64_t>(u32()) << 32; }

    // Up to `max` bytes, ending after a zero byte, which is not part of the text.
    std::string text(size_t max) {
        std::string result;
        while (position_ < size_ && result.size() < max) {
            const char c = static_cast<char>(data_[position_++]);
            if (c == '\0') break;
            result += c;
        }
        return result;
    }

    // All bytes not read yet.
    std::vector<uint8_t> rest() {
        std::vector<uint8_t> result(data_ + position_, data_ + size_);
        position_ = size_;
        return result;
    }

    bool is_empty() const { return position_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// `size` bytes of `fill` between two guard areas, in one heap block, so that
// a write just outside the buffer shows even where the sanitizer cannot see it.
class GuardedBuffer {
public:
    static constexpr size_t GUARD_SIZE = 32;
    static constexpr uint8_t GUARD = 0xA5;

    GuardedBuffer(size_t size, uint8_t fill) : size_(size), block_(size + 2 * GUARD_SIZE, GUARD) {
        std::memset(data(), fill, size);
    }

    uint8_t* data() { return block_.data() + GUARD_SIZE; }
    char* text() { return reinterpret_cast<char*>(data()); }
    size_t size() const { return size_; }

    bool are_guards_intact() const {
        for (size_t i = 0; i < GUARD_SIZE; i++) {
            if (block_[i] != GUARD || block_[GUARD_SIZE + size_ + i] != GUARD) return false;
        }
        return true;
    }

    // Bytes from `from` up to the end all equal `fill`.
    bool is_untouched_from(size_t from, uint8_t fill) {
        for (size_t i = from; i < size_; i++) {
            if (data()[i] != fill) return false;
        }
        return true;
    }

private:
    size_t size_;
    std::vector<uint8_t> block_;
};

} // namespace nimbra::fuzz
