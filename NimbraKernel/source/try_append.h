// Growing a standard container without letting std::bad_alloc out of the
// kernel: the registries report a failed growth as a status instead.
#pragma once

#include <new>
#include <utility>

namespace nimbra {

// Appends `value`; false, with the container unchanged, when memory runs out.
template <typename Container, typename Value>
bool try_append(Container& container, Value&& value) noexcept {
    try {
        if constexpr (requires { container.push_back(std::forward<Value>(value)); }) {
            container.push_back(std::forward<Value>(value));
        } else {
            container.push(std::forward<Value>(value));  // the container adaptors
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace nimbra
