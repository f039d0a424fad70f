// uart_controller_read_until over a fake UART that plays the fuzzer's bytes.
// Input: buffer size, terminator, flags, timeout, then (byte, control) pairs;
// the control byte gives the ticks until the byte arrives and whether the
// read fails instead. The fake honours the wait it is given, as a driver
// would, and moves the target's own tick count: nothing blocks.
#include "fuzz_support.h"

#include "nimbra/device.h"
#include "nimbra/device_types/uart_controller.h"
#include "nimbra/driver.h"

#include <FreeRTOS.h>

#include <algorithm>

using nimbra::fuzz::FuzzInput;
using nimbra::fuzz::GuardedBuffer;

namespace {

TickType_t now = 0;

struct Step {
    uint8_t byte;
    TickType_t delay;
    error_t status;
};

struct Call {
    TickType_t wait;
    TickType_t at;
    error_t result;
};

std::vector<Step> script;
size_t next_step = 0;
std::vector<Call> calls;
std::vector<uint8_t> delivered;

error_t fake_read_byte(Device*, uint8_t* byte, TickType_t wait) {
    calls.push_back({wait, now, ERROR_NONE});
    error_t result = ERROR_NONE;
    if (next_step == script.size()) {
        // The line is closed: the fake never waits for ever.
        result = ERROR_RESOURCE;
    } else {
        const Step step = script[next_step++];
        if (step.delay > wait) {
            now += wait;
            result = ERROR_TIMEOUT;
        } else {
            now += step.delay;
            result = step.status;
            if (result == ERROR_NONE) {
                *byte = step.byte;
                delivered.push_back(step.byte);
            }
        }
    }
    calls.back().result = result;
    return result;
}

UartControllerApi make_api() {
    UartControllerApi api {};
    api.read_byte = fake_read_byte;
    return api;
}

const UartControllerApi API = make_api();
Driver driver {"fuzz_uart", nullptr, nullptr, nullptr, &API, &UART_CONTROLLER_TYPE, nullptr, nullptr};
Device device {nullptr, "fuzz_uart", nullptr, nullptr, nullptr, nullptr};

TickType_t timeout_of(FuzzInput& input) {
    switch (input.byte() % 4) {
        case 0: return portMAX_DELAY;
        case 1: return 0;
        case 2: return input.byte();
        default: return input.u16();
    }
}

error_t status_of(uint8_t control) {
    switch (control >> 5) {
        case 5: return ERROR_TIMEOUT;
        case 6: return ERROR_RESOURCE;
        case 7: return ERROR_UNDEFINED;
        default: return ERROR_NONE;
    }
}

constexpr uint8_t FILL = 0x5A;

} // namespace

extern "C" TickType_t __wrap_xTaskGetTickCount(void) {
    return now;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(device_construct(&device) == ERROR_NONE);
    device_set_driver(&device, &driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t buffer_size = input.u16() % 1024;
    const uint8_t terminator = input.byte();
    const uint8_t options = input.byte();
    const bool add_null = (options & 1) != 0;
    const bool wants_count = (options & 2) == 0;
    const TickType_t timeout = timeout_of(input);
    script.clear();
    while (!input.is_empty()) {
        const uint8_t byte = input.byte();
        const uint8_t control = input.byte();
        script.push_back({byte, static_cast<TickType_t>(control & 0x1F), status_of(control)});
    }
    now = 0;
    next_step = 0;
    calls.clear();
    delivered.clear();

    GuardedBuffer buffer(buffer_size, FILL);
    size_t count = 0xDEAD;
    const error_t status = uart_controller_read_until(&device, buffer.data(), buffer_size, terminator, add_null,
                                                      wants_count ? &count : nullptr, timeout);

    FUZZ_CHECK(buffer.are_guards_intact());
    if (!wants_count) count = delivered.size();
    // Every byte stored is a byte the line delivered, in order, and nothing else was read into the buffer.
    const size_t capacity = add_null && buffer_size > 0 ? buffer_size - 1 : buffer_size;
    FUZZ_CHECK(count == delivered.size());
    FUZZ_CHECK(count <= capacity);
    FUZZ_CHECK(std::equal(delivered.begin(), delivered.end(), buffer.data()));
    // The NUL follows the bytes read whenever one was asked for; nothing after it is written.
    if (add_null && buffer_size > 0) {
        FUZZ_CHECK(buffer.data()[count] == 0);
        FUZZ_CHECK(buffer.is_untouched_from(count + 1, FILL));
    } else {
        FUZZ_CHECK(buffer.is_untouched_from(count, FILL));
    }
    // The read stops at the first terminator.
    for (size_t i = 0; i + 1 < count; i++) FUZZ_CHECK(buffer.data()[i] != terminator);

    // One call per byte stored, plus the one that failed.
    const bool last_failed = !calls.empty() && calls.back().result != ERROR_NONE;
    FUZZ_CHECK(calls.size() == count + (last_failed ? 1 : 0));
    // Each wait is what is left of the budget; without limit it stays without limit.
    for (const Call& call : calls) {
        if (timeout == portMAX_DELAY) {
            FUZZ_CHECK(call.wait == portMAX_DELAY);
        } else {
            FUZZ_CHECK(call.at <= timeout);
            FUZZ_CHECK(call.wait == timeout - call.at);
        }
    }

    const bool ends_at_terminator = count > 0 && buffer.data()[count - 1] == terminator;
    if (last_failed) {
        FUZZ_CHECK(status == calls.back().result);
    } else if (ends_at_terminator || count == capacity) {
        FUZZ_CHECK(status == ERROR_NONE);
    } else {
        // Stopped between bytes: only the time budget does that.
        FUZZ_CHECK(status == ERROR_TIMEOUT);
        FUZZ_CHECK(timeout != portMAX_DELAY && now > timeout);
    }
    return 0;
}
