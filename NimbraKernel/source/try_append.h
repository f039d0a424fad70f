// Growing a standard container without letting std::bad_alloc out of the
// kernel: the registries report a failed growth as a status instead.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

// A failed allocation inside a standard container is caught as std::bad_alloc.
// Built without C++ exceptions (the device build) it cannot be caught: the
// C++ library ends the program instead; try_append probes the heap first.
#if defined(__cpp_exceptions)
#define NIMBRA_TRY try
#define NIMBRA_CATCH_BAD_ALLOC catch (const std::bad_alloc&)
#else
#define NIMBRA_TRY if (true)
#define NIMBRA_CATCH_BAD_ALLOC else
#endif

namespace nimbra {

// Appends `value`; false, with the container unchanged, when memory runs out.
template <typename Container, typename Value>
bool try_append(Container& container, Value&& value) noexcept {
#if !defined(__cpp_exceptions)
    // A full vector doubles: see whether the heap has room for that first.
    if constexpr (requires { container.capacity(); }) {
        if (container.size() == container.capacity()) {
            const std::size_t wanted = container.empty() ? 1 : 2 * container.size();
            void* probe = ::operator new(wanted * sizeof(*container.data()), std::nothrow);
            if (probe == nullptr) return false;
            ::operator delete(probe);
        }
    }
#endif
    NIMBRA_TRY {
        if constexpr (requires { container.push_back(std::forward<Value>(value)); }) {
            container.push_back(std::forward<Value>(value));
        } else {
            container.push(std::forward<Value>(value));  // the container adaptors
        }
        return true;
    } NIMBRA_CATCH_BAD_ALLOC {
        return false;
    }
}

} // namespace nimbra
