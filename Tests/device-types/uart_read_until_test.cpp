// uart_controller_read_until against a fake controller whose read_byte plays
// a script of bytes, each arriving after a number of ticks on the virtual
// clock, and records the wait it was given for each byte.
#include "nimbra/device_types/uart_controller.h"
#include "nimbra/driver.h"

#include <FreeRTOS.h>
#include <task.h>

#include <doctest/doctest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The trailing defaults keep scripts short: {'a'} arrives at once and succeeds, while {'b', 0,
// ERROR_RESOURCE} fails at once.
struct Step {
    uint8_t byte;
    // Ticks until the byte arrives.
    TickType_t delay = 0;
    // With anything but ERROR_NONE the read reports this status and the byte is not delivered.
    error_t status = ERROR_NONE;
};

struct FakeLine {
    // Steps are taken from the front, so what remains after a call is what the function left
    // unread.
    std::deque<Step> script;
    // One entry per call of read_byte, failed calls included, so the size also counts the calls.
    std::vector<TickType_t> waits;
    // A patient driver gives up when the wait runs out; a slow one delivers late.
    bool honours_wait = true;
};

// The fake is a plain function with no state of its own and finds its script here. Each Uart
// replaces the line, so only one may be in use at a time.
FakeLine line;

// Takes one step per call and moves the virtual clock by its delay. The step is gone even when the
// call times out or fails.
error_t fake_read_byte(Device*, uint8_t* byte, TickType_t wait) {
    line.waits.push_back(wait);
    if (line.script.empty()) {
        // FAIL_CHECK marks the test as failed but carries on, so an error is returned to end the
        // read under test.
        FAIL_CHECK("read past the end of the script");
        return ERROR_UNDEFINED;
    }
    const Step step = line.script.front();
    line.script.pop_front();
    // A delay equal to the wait still delivers. With a delay of 400 and a wait of 200 the clock
    // moves only 200 and the byte is lost.
    if (line.honours_wait && step.delay > wait) {
        vTaskDelay(wait);
        return ERROR_TIMEOUT;
    }
    if (step.delay > 0) vTaskDelay(step.delay);
    // Checked after the delay and before the write, so a failed step takes its time but leaves the
    // caller's byte alone.
    if (step.status != ERROR_NONE) return step.status;
    *byte = step.byte;
    return ERROR_NONE;
}

// Only read_byte is set; the other entries stay null, so the function under test has to manage
// with single-byte reads.
UartControllerApi make_api() {
    UartControllerApi api {};
    api.read_byte = fake_read_byte;
    return api;
}

const UartControllerApi API = make_api();

std::deque<Step> bytes_of(const std::string& text, TickType_t delay = 0) {
    std::deque<Step> steps;
    for (const char c : text) steps.push_back({static_cast<uint8_t>(c), delay});
    return steps;
}

// A UART device on a fresh fake line.
class Uart {
public:
    explicit Uart(std::deque<Step> script, bool honours_wait = true) {
        // Replaces the whole line, which also clears the waits recorded by an earlier test.
        line = FakeLine {std::move(script), {}, honours_wait};
        driver.api = &API;
        driver.device_type = &UART_CONTROLLER_TYPE;
        device.name = "uart";
        REQUIRE(device_construct(&device) == ERROR_NONE);
        device_set_driver(&device, &driver);
    }
    ~Uart() { device_destruct(&device); }
    Uart(const Uart&) = delete;
    Uart& operator=(const Uart&) = delete;

    Device device {};
    Driver driver {};
};

// Differs from NUL and from every scripted byte, so any write to a marked position shows.
constexpr uint8_t UNTOUCHED = 0xAA;

} // namespace

TEST_SUITE("uart_controller_read_until") {

TEST_CASE("stops at the terminator, which stays in the buffer and is counted, and leaves the rest unread") {
    Uart uart(bytes_of("ab\ncd"));
    uint8_t buffer[6];
    std::memset(buffer, UNTOUCHED, sizeof buffer);
    // A start value no case expects, so a count that was never stored cannot pass.
    size_t count = 99;

    CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', true, &count, 100) == ERROR_NONE);

    CHECK(count == 3);
    // The NUL follows the three counted bytes without being counted itself, so four positions are
    // written and the fifth keeps its mark.
    CHECK(std::memcmp(buffer, "ab\n\0", 4) == 0);
    CHECK(buffer[4] == UNTOUCHED);
    CHECK(line.script.size() == 2);
}

TEST_CASE("a full buffer ends the read with ERROR_NONE") {
    uint8_t buffer[8];
    std::memset(buffer, UNTOUCHED, sizeof buffer);
    size_t count = 99;

    SUBCASE("with a NUL requested, one byte stays free and holds the NUL") {
        Uart uart(bytes_of("abcdef"));
        // The size passed is 4 although the array holds 8, which leaves room to see a write past
        // the limit.
        CHECK(uart_controller_read_until(&uart.device, buffer, 4, '\n', true, &count, 100) == ERROR_NONE);
        CHECK(count == 3);
        CHECK(std::memcmp(buffer, "abc\0", 4) == 0);
        CHECK(buffer[4] == UNTOUCHED);
        CHECK(line.script.size() == 3);
    }
    SUBCASE("without, every byte of the buffer is used and nothing past it") {
        Uart uart(bytes_of("abcdef"));
        CHECK(uart_controller_read_until(&uart.device, buffer, 4, '\n', false, &count, 100) == ERROR_NONE);
        CHECK(count == 4);
        CHECK(std::memcmp(buffer, "abcd", 4) == 0);
        CHECK(buffer[4] == UNTOUCHED);
        CHECK(line.script.size() == 2);
    }
}

TEST_CASE("a buffer with no room reads nothing") {
    struct Case {
        size_t size;
        bool add_null;
        uint8_t first_byte_after;
    };
    // With size 0 not even the NUL may be written. With size 1 and a NUL requested, the NUL takes
    // the only byte and no room is left for data.
    const Case cases[] = {
        {0, false, UNTOUCHED},
        {0, true, UNTOUCHED},
        {1, true, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.size);
        CAPTURE(c.add_null);
        Uart uart(bytes_of("ab"));
        uint8_t buffer[2] = {UNTOUCHED, UNTOUCHED};
        size_t count = 99;

        CHECK(uart_controller_read_until(&uart.device, buffer, c.size, '\n', c.add_null, &count, 100) == ERROR_NONE);

        CHECK(count == 0);
        // No read was attempted at all, so no byte is taken from the line and lost.
        CHECK(line.waits.empty());
        CHECK(buffer[0] == c.first_byte_after);
        CHECK(buffer[1] == UNTOUCHED);
    }
}

TEST_CASE("a failed byte read ends the read with its status; the bytes before it are counted") {
    Uart uart({{'a'}, {'b', 0, ERROR_RESOURCE}, {'c'}});
    uint8_t buffer[8];
    size_t count = 99;

    CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', true, &count, 100) == ERROR_RESOURCE);

    CHECK(count == 1);
    // The NUL is added after a failure too, so the partial text is still a terminated string.
    CHECK(std::memcmp(buffer, "a\0", 2) == 0);
}

TEST_CASE("the count is optional") {
    Uart uart(bytes_of("x\n"));
    uint8_t buffer[4];

    CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', false, nullptr, 100) == ERROR_NONE);
    CHECK(std::memcmp(buffer, "x\n", 2) == 0);
}

// The clock also moves while tasks run, so on a loaded machine a wait may come
// out some ticks short; the figures are large enough to leave room for that.
constexpr TickType_t SLACK = 30;

TEST_CASE("the time budget covers the whole line: each byte may wait what is left of it") {
    SUBCASE("bytes within the budget: the waits shrink by the time spent") {
        // Of 1000 ticks, 300 go to the first byte, which leaves 700. The second takes 500 and
        // leaves 200, enough for the last one's 100. The read takes 900 in all.
        Uart uart({{'a', 300}, {'b', 500}, {'\n', 100}});
        uint8_t buffer[8];
        size_t count = 0;
        const TickType_t start = xTaskGetTickCount();

        CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', false, &count, 1000) == ERROR_NONE);

        CHECK(count == 3);
        CHECK(xTaskGetTickCount() - start >= 900);
        REQUIRE(line.waits.size() == 3);
        CHECK(line.waits[0] == 1000);
        CHECK(line.waits[1] <= 700);
        // The slack is added on the left because subtracting it from an unsigned wait could wrap
        // around.
        CHECK(line.waits[1] + SLACK >= 700);
        CHECK(line.waits[2] <= 200);
        CHECK(line.waits[2] + SLACK >= 200);
    }
    SUBCASE("a driver that gives up when the wait runs out: its ERROR_TIMEOUT ends the read") {
        // 800 ticks are spent after two bytes, so the third may wait about 200 but needs 400.
        Uart uart({{'a', 300}, {'b', 500}, {'c', 400}});
        uint8_t buffer[8];
        size_t count = 0;

        CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', false, &count, 1000) ==
              ERROR_TIMEOUT);

        CHECK(count == 2);
        // The fake had already taken the third step when it timed out, so the script is empty
        // although only two bytes are counted.
        CHECK(line.script.empty());
    }
    SUBCASE("a driver that delivers late: the byte is kept, then the budget ends the read") {
        // The third byte arrives at tick 1200, past the budget, and is still stored. The fourth
        // would be ready at once but is not asked for.
        Uart uart({{'a', 300}, {'b', 500}, {'c', 400}, {'d', 0}}, false);
        uint8_t buffer[8];
        size_t count = 0;

        CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', true, &count, 1000) ==
              ERROR_TIMEOUT);

        CHECK(count == 3);
        CHECK(std::memcmp(buffer, "abc\0", 4) == 0);
        CHECK(line.script.size() == 1);
    }
    SUBCASE("a late first byte is already past the budget") {
        // 1500 ticks are spent from a budget of 1000. An unsigned subtraction would wrap to a huge
        // wait here and go on to read the second byte.
        Uart uart({{'a', 1500}, {'b', 0}}, false);
        uint8_t buffer[8];
        size_t count = 0;

        CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', false, &count, 1000) ==
              ERROR_TIMEOUT);
        CHECK(count == 1);
    }
}

TEST_CASE("portMAX_DELAY never times out, and every byte may wait without limit") {
    // Five delays of 1000000000 add up to 5000000000 ticks, more than 32 bits can count, so the
    // elapsed time checked below needs a wider tick type.
    std::deque<Step> script;
    for (int i = 0; i < 4; i++) script.push_back({static_cast<uint8_t>('a' + i), 1000000000});
    script.push_back({'\n', 1000000000});
    Uart uart(script, false);
    uint8_t buffer[8];
    size_t count = 0;
    const TickType_t start = xTaskGetTickCount();

    CHECK(uart_controller_read_until(&uart.device, buffer, sizeof buffer, '\n', true, &count, portMAX_DELAY) ==
          ERROR_NONE);

    CHECK(count == 5);
    CHECK(xTaskGetTickCount() - start >= 5000000000u);
    CHECK(std::memcmp(buffer, "abcd\n\0", 6) == 0);
    // Every wait is exactly portMAX_DELAY: elapsed time is not subtracted from it, as it is from
    // an ordinary budget.
    CHECK(line.waits == std::vector<TickType_t>(5, portMAX_DELAY));
}

} // TEST_SUITE
