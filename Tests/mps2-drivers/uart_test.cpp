// The CMSDK UART driver against the register fake: what start, the transfers,
// the timeouts, configuration and close do to the registers, and the console
// writer of a console UART.
#include "console_fake.h"
#include "register_fake.h"

#include "cmsdk_uart.h"
#include "cmsdk_uart_registers.h"
#include "platform_mps2_an385_module.h"

#include "fake_devices.h"
#include "nimbra/device_types/uart_controller.h"
#include "nimbra/kernel_init.h"

#include <doctest/doctest.h>

#include <FreeRTOS.h>
#include <task.h>

#include <string>

using nimbra::test::DeviceWith;
using nimbra::test::fake_uart;
using nimbra::test::FakeUart;

namespace {

constexpr uintptr_t BASE = 0x40004000;

// The root module comes first, and a failure there skips the platform module. Callers may repeat
// this, as each fixture does.
bool use_platform_drivers() {
    return module_ensure_started(&root_module) == ERROR_NONE &&
           module_ensure_started(&platform_mps2_an385_module) == ERROR_NONE;
}

struct StartedUart {
    // The reset has to come before start: after it, the divider and control values that start
    // wrote would be lost and the checks would see zeros.
    explicit StartedUart(CmsdkUartDeviceConfig config = {BASE, 25000000, 115200, false}) : uart("uart0", config) {
        nimbra::test::reset_register_fakes();
        REQUIRE(use_platform_drivers());
        REQUIRE(uart.start("arm,cmsdk-uart") == ERROR_NONE);
    }
    // Looks the model up by the device's own base on each call, so no reference is held across a
    // reset.
    FakeUart& registers() { return fake_uart(uart.config.base); }
    std::string transmitted() {
        return std::string(registers().transmitted.begin(), registers().transmitted.end());
    }
    DeviceWith<CmsdkUartDeviceConfig> uart;
};

} // namespace

TEST_SUITE("CMSDK UART") {

TEST_CASE("start enables both directions at the divider for the baud rate; bad configurations are refused") {
    {
        StartedUart started;
        // Integer division drops the remainder: 25000000 / 115200 is 217.
        CHECK_EQ(started.registers().bauddiv, 25000000u / 115200u);
        CHECK_EQ(started.registers().ctrl, CMSDK_UART_CTRL_TX_ENABLE | CMSDK_UART_CTRL_RX_ENABLE);
        CHECK(uart_controller_is_open(&started.uart.device));
    }
    // The fixture's scope has ended, so the refused devices below do not share the base address
    // with a started one. The modules are asked for again because no fixture does it here.
    REQUIRE(use_platform_drivers());
    struct Case {
        const char* what;
        CmsdkUartDeviceConfig config;
    };
    // 25000000 / 15 gives a baud rate of 1666666, and the clock divided by that is 15, one below
    // the smallest divider. A clock of 0 gives divider 0, and a baud rate of 0 would divide by
    // zero.
    const Case cases[] = {
        {"baud rate 0", {BASE, 25000000, 0, false}},
        {"divider below 16", {BASE, 25000000, 25000000 / 15, false}},
        {"no clock", {BASE, 0, 9600, false}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        DeviceWith<CmsdkUartDeviceConfig> uart("uart_bad", c.config);
        CHECK_EQ(uart.start("arm,cmsdk-uart"), ERROR_RESOURCE);  // the bind refused
    }
    // Only the name is set, so the bind finds no configuration and has to refuse before it reads
    // one.
    Device no_config {};
    no_config.name = "uart_without_config";
    CHECK_EQ(device_construct_add_start(&no_config, "arm,cmsdk-uart"), ERROR_RESOURCE);
    nimbra::test::bring_down(&no_config);
}

TEST_CASE("bytes go out in order, each after the transmitter has room") {
    StartedUart started;
    // Three STATE reads report a full transmitter, so the first byte has to wait for the fourth.
    started.registers().tx_full_reads = 3;
    const char text[] = "hello\n";
    // The length 6 leaves out the terminating zero of the array.
    CHECK_EQ(uart_controller_write_bytes(&started.uart.device, reinterpret_cast<const uint8_t*>(text), 6, 100),
             ERROR_NONE);
    CHECK_EQ(uart_controller_write_byte(&started.uart.device, '!', 100), ERROR_NONE);
    CHECK_EQ(started.transmitted(), "hello\n!");
    // The count reaches 0 only if the driver polled STATE; the fake would also have recorded bytes
    // written without a look at it.
    CHECK_EQ(started.registers().tx_full_reads, 0);
}

TEST_CASE("a transmitter that stays full times out after the budget, and nothing is written") {
    StartedUart started;
    // A negative count keeps TX_FULL set for good, so only the timeout can end the wait.
    started.registers().tx_full_reads = -1;
    const TickType_t before = xTaskGetTickCount();
    CHECK_EQ(uart_controller_write_byte(&started.uart.device, 'x', 5), ERROR_TIMEOUT);
    // The unsigned difference stays right if the tick counter wraps. Just the lower bound is
    // checked, since the host may take longer than 5 ticks.
    CHECK_GE(xTaskGetTickCount() - before, 5u);
    const uint8_t two[] = {'a', 'b'};
    CHECK_EQ(uart_controller_write_bytes(&started.uart.device, two, 2, 3), ERROR_TIMEOUT);
    CHECK(started.registers().transmitted.empty());
}

TEST_CASE("reads take the received bytes; an empty receiver times out") {
    StartedUart started;
    size_t available = 9;
    CHECK_EQ(uart_controller_get_available(&started.uart.device, &available), ERROR_NONE);
    CHECK_EQ(available, 0u);
    uint8_t byte = 0;
    CHECK_EQ(uart_controller_read_byte(&started.uart.device, &byte, 4), ERROR_TIMEOUT);

    // Fills the receiver directly, as if the bytes had arrived on the wire.
    started.registers().received = {'o', 'k', '\n'};
    CHECK_EQ(uart_controller_get_available(&started.uart.device, &available), ERROR_NONE);
    // Three bytes wait in the model, but the hardware shows a flag and not a count, so the driver
    // can report no more than 1.
    CHECK_EQ(available, 1u);
    CHECK_EQ(uart_controller_read_byte(&started.uart.device, &byte, 4), ERROR_NONE);
    CHECK_EQ(byte, 'o');
    uint8_t rest[2] = {};
    CHECK_EQ(uart_controller_read_bytes(&started.uart.device, rest, 2, 4), ERROR_NONE);
    CHECK_EQ(rest[0], 'k');
    CHECK_EQ(rest[1], '\n');
    // read_bytes waits for all of them: one byte short is a timeout.
    started.registers().received = {'z'};
    CHECK_EQ(uart_controller_read_bytes(&started.uart.device, rest, 2, 4), ERROR_TIMEOUT);
}

TEST_CASE("read_until works on the driver's byte reads") {
    StartedUart started;
    started.registers().received = {'p', 'i', 'n', 'g', '\r', 'x'};
    uint8_t line[16] = {};
    size_t count = 0;
    CHECK_EQ(uart_controller_read_until(&started.uart.device, line, sizeof(line), '\r', true, &count, 10), ERROR_NONE);
    CHECK_EQ(count, 5u);
    // The buffer starts zeroed, so the string ends after the fifth byte even if the call adds no
    // terminator.
    CHECK_EQ(std::string(reinterpret_cast<char*>(line)), "ping\r");
    // The read stops at the carriage return, so 'x' stays in the receiver for the next reader.
    CHECK_EQ(started.registers().received.size(), 1u);
}

TEST_CASE("flush_input drops what was received; an overrun is counted and cleared") {
    StartedUart started;
    started.registers().received = {'a', 'b', 'c'};
    started.registers().rx_overrun = true;
    CHECK_EQ(uart_controller_flush_input(&started.uart.device), ERROR_NONE);
    CHECK(started.registers().received.empty());
    // The driver's own count and the fake's count of clearing writes must agree: one overrun,
    // cleared by one write.
    CHECK_EQ(cmsdk_uart_get_overruns(&started.uart.device), 1u);
    CHECK_EQ(started.registers().overrun_clears, 1);
    CHECK_FALSE(started.registers().rx_overrun);
}

TEST_CASE("set_config takes 8N1 at a reachable baud rate and nothing else") {
    StartedUart started;
    UartConfig config {};
    CHECK_EQ(uart_controller_get_config(&started.uart.device, &config), ERROR_NONE);
    CHECK_EQ(config.baud_rate, 115200u);
    CHECK_EQ(config.data_bits, 8);
    CHECK_EQ(config.stop_bits, 1);

    // Changes just the baud rate of the configuration read back, so the rest stays at the accepted
    // 8N1. The new divider is 25000000 / 9600 = 2604.
    config.baud_rate = 9600;
    CHECK_EQ(uart_controller_set_config(&started.uart.device, &config), ERROR_NONE);
    CHECK_EQ(started.registers().bauddiv, 25000000u / 9600u);

    struct Case {
        const char* what;
        UartConfig config;
        error_t expected;
    };
    // A frame format that the driver lacks is not supported, whereas an unreachable baud rate is
    // an invalid argument: 25000000 / 3000000 gives divider 8, below 16.
    const Case cases[] = {
        {"7 data bits", {9600, 7, UART_PARITY_NONE, 1, false}, ERROR_NOT_SUPPORTED},
        {"even parity", {9600, 8, UART_PARITY_EVEN, 1, false}, ERROR_NOT_SUPPORTED},
        {"2 stop bits", {9600, 8, UART_PARITY_NONE, 2, false}, ERROR_NOT_SUPPORTED},
        {"flow control", {9600, 8, UART_PARITY_NONE, 1, true}, ERROR_NOT_SUPPORTED},
        {"too fast", {3000000, 8, UART_PARITY_NONE, 1, false}, ERROR_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        CHECK_EQ(uart_controller_set_config(&started.uart.device, &c.config), c.expected);
    }
    // Refused configurations leave the last good one in place.
    CHECK_EQ(started.registers().bauddiv, 25000000u / 9600u);
    CHECK_EQ(uart_controller_get_config(&started.uart.device, &config), ERROR_NONE);
    CHECK_EQ(config.baud_rate, 9600u);
}

TEST_CASE("a closed UART refuses transfers until it is opened again") {
    StartedUart started;
    CHECK_EQ(uart_controller_close(&started.uart.device), ERROR_NONE);
    // Without the console, close switches off both directions; a console UART keeps its
    // transmitter on.
    CHECK_EQ(started.registers().ctrl, 0u);
    CHECK_FALSE(uart_controller_is_open(&started.uart.device));
    CHECK_EQ(uart_controller_close(&started.uart.device), ERROR_INVALID_STATE);
    uint8_t byte = 0;
    CHECK_EQ(uart_controller_write_byte(&started.uart.device, 'x', 1), ERROR_INVALID_STATE);
    CHECK_EQ(uart_controller_read_byte(&started.uart.device, &byte, 1), ERROR_INVALID_STATE);
    CHECK(started.registers().transmitted.empty());

    CHECK_EQ(uart_controller_open(&started.uart.device), ERROR_NONE);
    CHECK_EQ(uart_controller_open(&started.uart.device), ERROR_INVALID_STATE);
    CHECK_EQ(uart_controller_write_byte(&started.uart.device, 'y', 1), ERROR_NONE);
    // The fake puts bytes sent with the transmitter off in dropped, so 'y' in transmitted shows
    // that open enabled it again.
    CHECK_EQ(started.transmitted(), "y");
}

TEST_CASE("a console UART carries the console while started and keeps its transmitter when closed") {
    // Cleared first, so that a writer found below must come from this start and not from an
    // earlier test.
    nimbra::test::console_writer = nullptr;
    {
        StartedUart started({BASE, 25000000, 115200, true});
        const bool has_writer = nimbra::test::console_writer != nullptr;
        REQUIRE(has_writer);
        // The writer gets this context back as its first argument, which is how it finds the UART
        // to write to.
        CHECK_EQ(nimbra::test::console_writer_context, &started.uart.device);
        nimbra::test::console_writer(nimbra::test::console_writer_context, "log line\n", 9);
        CHECK_EQ(started.transmitted(), "log line\n");
        CHECK_EQ(uart_controller_close(&started.uart.device), ERROR_NONE);
        // Close drops the receiver's enable bit alone. Had the transmitter gone off too, the fake
        // would have put the next line in dropped.
        CHECK_EQ(started.registers().ctrl, CMSDK_UART_CTRL_TX_ENABLE);
        // Closed, the console still reaches the wire, past the device.
        nimbra::test::console_writer(nimbra::test::console_writer_context, "more\n", 5);
        CHECK_EQ(started.transmitted(), "log line\nmore\n");
        CHECK_EQ(uart_controller_open(&started.uart.device), ERROR_NONE);
    }
    // Read after the scope has ended, because tearing the device down is what has to take the
    // writer away. A writer left behind would point at a destroyed device.
    const bool writer_cleared = nimbra::test::console_writer == nullptr;
    CHECK(writer_cleared);
}

} // TEST_SUITE
