// A recording fake for any device-type table. Every entry of a table built by
// recording_api() records which slot it sits in and the words of the
// arguments it was called with, and returns the word the test chose,
// converted to its result type. exercise() calls a public function with
// distinct synthesised arguments and checks that exactly the expected slot was
// reached with the same arguments and that its result came back unchanged.
#pragma once

#include "nimbra/device.h"
#include "nimbra/device_types/bluetooth.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/driver.h"

#include <doctest/doctest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace devtest {

struct Recorder {
    int calls = 0;
    std::size_t slot = SIZE_MAX;
    std::vector<uint64_t> args;
    // What every recording entry returns, converted to its result type.
    uint64_t result = 0;

    void reset(uint64_t next_result) {
        calls = 0;
        slot = SIZE_MAX;
        args.clear();
        result = next_result;
    }
};

extern Recorder recorder;

// A 64-bit picture of one argument, enough to tell distinct arguments apart.
template <typename T>
uint64_t to_word(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? 1 : 0;
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<uintptr_t>(value);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return static_cast<uint64_t>(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<uint32_t>(value);
    } else if constexpr (std::is_same_v<T, RgbColor>) {
        return uint64_t {value.red} | uint64_t {value.green} << 8 | uint64_t {value.blue} << 16;
    } else {
        static_assert(std::is_same_v<T, BluetoothEvent>);
        // FNV-1a over every byte of the record.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        uint64_t hash = 0xcbf29ce484222325u;
        for (std::size_t i = 0; i < sizeof value; i++) hash = (hash ^ bytes[i]) * 0x100000001b3u;
        return hash;
    }
}

template <typename R>
R from_word(uint64_t word) {
    if constexpr (std::is_same_v<R, bool>) {
        return (word & 1) != 0;
    } else {
        return static_cast<R>(word);
    }
}

// A distinct value for argument `position` (1 is the first after the device).
// Two seeds give two different sets, so a constant passed on instead of the
// argument shows, also for flags.
template <typename T>
T make_arg(std::size_t position, unsigned seed) {
    if constexpr (std::is_same_v<T, bool>) {
        return (position + seed) % 2 == 1;
    } else if constexpr (std::is_pointer_v<T>) {
        // Never dereferenced: the forwarding passes pointers through.
        return reinterpret_cast<T>(uintptr_t {0x100000} + seed * 0x10000 + position * 0x100);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return static_cast<T>(0x21 + position * 0x11 + seed * 0x40);
    } else if constexpr (std::is_same_v<T, float>) {
        return 0.25f + static_cast<float>(position + seed);
    } else if constexpr (std::is_same_v<T, RgbColor>) {
        return RgbColor {static_cast<uint8_t>(position), static_cast<uint8_t>(0x40 + seed),
                         static_cast<uint8_t>(0x80 + position)};
    } else {
        static_assert(std::is_same_v<T, BluetoothEvent>);
        BluetoothEvent event {};
        event.type = static_cast<int32_t>(position + seed);
        for (std::size_t i = 0; i < sizeof event.data; i++) event.data[i] = static_cast<uint8_t>(i * 7 + seed);
        return event;
    }
}

template <std::size_t Slot, typename R, typename... A>
struct RecordingEntry {
    static R call(A... args) {
        recorder.calls++;
        recorder.slot = Slot;
        recorder.args = {to_word(args)...};
        if constexpr (!std::is_void_v<R>) return from_word<R>(recorder.result);
    }
};

// Converts to the recording entry of slot `Slot` for whatever entry type it initialises.
template <std::size_t Slot>
struct Entry {
    template <typename R, typename... A>
    using Function = R (*)(A...);

    template <typename R, typename... A>
    operator Function<R, A...>() const {
        return &RecordingEntry<Slot, R, A...>::call;
    }
};

template <typename Api, std::size_t First, typename... Lead, std::size_t... I>
Api make_recording_api(std::index_sequence<I...>, Lead... lead) {
    return Api {lead..., Entry<First + I> {}...};
}

// A table of `Count` recording entries numbered from `First`, filled by
// position; `lead` initialises data fields that come before the entries.
// A count that differs from the table's number of entries does not compile.
template <typename Api, std::size_t Count, std::size_t First = 0, typename... Lead>
Api recording_api(Lead... lead) {
    return make_recording_api<Api, First>(std::make_index_sequence<Count> {}, lead...);
}

// A constructed device whose driver (never bound) carries `api`.
class TypedDevice {
public:
    TypedDevice(const DeviceType* type, const void* api);
    ~TypedDevice();
    TypedDevice(const TypedDevice&) = delete;
    TypedDevice& operator=(const TypedDevice&) = delete;

    Device device {};
    Driver driver {};
};

// Two calls, one per seed; results alternate so that flags see true and false.
inline constexpr uint64_t RESULT_WORDS[2] = {0x1235, 0x42};

template <typename R, typename First, typename... A, std::size_t... I>
void exercise_with(R (*function)(First, A...), First first, std::size_t slot, unsigned seed,
                   std::index_sequence<I...>) {
    const std::tuple<A...> args {make_arg<A>(I + 1, seed)...};
    const std::vector<uint64_t> expected_args {to_word(first), to_word(std::get<I>(args))...};
    recorder.reset(RESULT_WORDS[seed]);
    if constexpr (std::is_void_v<R>) {
        function(first, std::get<I>(args)...);
    } else {
        const R result = function(first, std::get<I>(args)...);
        CHECK(to_word(result) == to_word(from_word<R>(RESULT_WORDS[seed])));
    }
    CHECK(recorder.calls == 1);
    CHECK(recorder.slot == slot);
    CHECK(recorder.args == expected_args);
}

template <typename R, typename First, typename... A>
void exercise(R (*function)(First, A...), First first, std::size_t slot) {
    for (unsigned seed = 0; seed < 2; seed++) {
        exercise_with(function, first, slot, seed, std::index_sequence_for<A...> {});
    }
}

// One public function and the slot it must reach; `first` is the device or
// the handle the function is called with.
struct ForwardingCase {
    const char* name;
    std::size_t slot;
    std::function<void(void* first, std::size_t slot)> run;
};

template <typename R, typename First, typename... A>
ForwardingCase forwards(const char* name, std::size_t slot, R (*function)(First, A...)) {
    return {name, slot, [function](void* first, std::size_t expected_slot) {
                exercise(function, static_cast<First>(first), expected_slot);
            }};
}

inline void check_forwarding(void* first, const std::vector<ForwardingCase>& cases) {
    for (const ForwardingCase& forwarding : cases) {
        INFO(forwarding.name);
        forwarding.run(first, forwarding.slot);
    }
}

} // namespace devtest
