// CMSDK APB UART: polled transfers through the register accessor, a lock for
// each direction, the console's writer while the device is the console.
#include "cmsdk_uart.h"

#include "cmsdk_uart_registers.h"
#include "console.h"
#include "platform_mps2_an385_module.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device_types/uart_controller.h"

#include <FreeRTOS.h>
#include <task.h>

#include <new>

namespace {

using nimbra::MutexGuard;

// Transmitter and receiver have a lock each, so that a task waiting for input
// never holds up the console; configuration changes take both, transmitter first.
struct UartState {
    Mutex tx;
    Mutex rx;
    uintptr_t base;
    uint32_t clock_hz;
    // Line settings last accepted. They are kept while the device is closed, and enable() programs
    // the divider from them at the next open.
    UartConfig config;
    bool open;
    // Decides whether close() leaves the transmitter on and whether starting and stopping the
    // device set and clear the console's writer.
    bool console;
    uint32_t overruns;
};

// Dereferences the driver data unchecked, so the device must be started: start_device sets that
// pointer and stop_device nulls it.
UartState& state_of(Device* device) {
    return *static_cast<UartState*>(device_get_driver_data(device));
}

// Integer division rounds down: 25000000 / 115200 gives 217. A baud rate of 0 yields 0 instead of
// a division by zero, and callers then refuse it as below CMSDK_UART_MIN_BAUDDIV.
uint32_t divider_for(uint32_t clock_hz, uint32_t baud_rate) {
    return baud_rate == 0 ? 0 : clock_hz / baud_rate;
}

bool is_supported(const UartConfig& config) {
    return config.data_bits == 8 && config.parity == UART_PARITY_NONE && config.stop_bits == 1 &&
           !config.flow_control;
}

// Each look at STATE also counts and clears a pending receive overrun. The returned status is the
// value from before the clearing, so its overrun bit may still be set.
uint32_t read_state(UartState& uart) {
    const uint32_t status = cmsdk_uart_read(uart.base, CMSDK_UART_STATE);
    if ((status & CMSDK_UART_STATE_RX_OVERRUN) != 0) {
        uart.overruns++;
        cmsdk_uart_write(uart.base, CMSDK_UART_STATE, CMSDK_UART_STATE_RX_OVERRUN);
    }
    return status;
}

// Waits until `bits` of STATE read as `wanted`, one tick between looks, for at
// most `timeout` ticks. Before the scheduler runs it spins instead.
bool wait_for(UartState& uart, uint32_t bits, uint32_t wanted, TickType_t timeout) {
    const TickType_t start = xTaskGetTickCount();
    // The bits are tested before the timeout, so a timeout of 0 still succeeds when the UART is
    // ready.
    while ((read_state(uart) & bits) != wanted) {
        // The tick count stands still before the scheduler runs, so no timeout could expire here,
        // and vTaskDelay needs a running scheduler.
        if (xTaskGetSchedulerState() != taskSCHEDULER_RUNNING) continue;
        // Unsigned subtraction stays right when the 32-bit tick wraps: from 0xFFFFFFFE to 3 is 5
        // ticks.
        if (timeout != portMAX_DELAY && xTaskGetTickCount() - start >= timeout) return false;
        vTaskDelay(1);
    }
    return true;
}

// Deadline arithmetic for multi-byte transfers: what is left of `timeout`.
TickType_t remaining(TickType_t start, TickType_t timeout) {
    // Subtracting the time spent would turn the endless wait into a finite one, so it is passed on
    // unchanged.
    if (timeout == portMAX_DELAY) return portMAX_DELAY;
    const TickType_t spent = xTaskGetTickCount() - start;
    // With a timeout of 100, 30 ticks spent leave 70. After 130 the result is 0, where a plain
    // subtraction would wrap to a huge wait.
    return spent >= timeout ? 0 : timeout - spent;
}

// The caller holds the tx lock, so no other task using the device can fill the transmitter between
// the wait and the write to DATA.
error_t put_byte(UartState& uart, uint8_t byte, TickType_t timeout) {
    if (!wait_for(uart, CMSDK_UART_STATE_TX_FULL, 0, timeout)) return ERROR_TIMEOUT;
    cmsdk_uart_write(uart.base, CMSDK_UART_DATA, byte);
    return ERROR_NONE;
}

// The caller holds the rx lock. DATA is read only once RX_FULL is set, and on a timeout the output
// byte is left untouched.
error_t get_byte(UartState& uart, uint8_t* byte, TickType_t timeout) {
    if (!wait_for(uart, CMSDK_UART_STATE_RX_FULL, CMSDK_UART_STATE_RX_FULL, timeout)) return ERROR_TIMEOUT;
    *byte = static_cast<uint8_t>(cmsdk_uart_read(uart.base, CMSDK_UART_DATA));
    return ERROR_NONE;
}

void enable(UartState& uart) {
    // The divider is written before the enable bits, so the UART does not start at a stale rate.
    cmsdk_uart_write(uart.base, CMSDK_UART_BAUDDIV, divider_for(uart.clock_hz, uart.config.baud_rate));
    cmsdk_uart_write(uart.base, CMSDK_UART_CTRL, CMSDK_UART_CTRL_TX_ENABLE | CMSDK_UART_CTRL_RX_ENABLE);
    uart.open = true;
}

error_t read_byte(Device* device, uint8_t* byte, TickType_t timeout) {
    UartState& uart = state_of(device);
    MutexGuard guard(uart.rx);
    if (!uart.open) return ERROR_INVALID_STATE;
    return get_byte(uart, byte, timeout);
}

error_t write_byte(Device* device, uint8_t byte, TickType_t timeout) {
    UartState& uart = state_of(device);
    MutexGuard guard(uart.tx);
    if (!uart.open) return ERROR_INVALID_STATE;
    return put_byte(uart, byte, timeout);
}

error_t write_bytes(Device* device, const uint8_t* data, size_t length, TickType_t timeout) {
    UartState& uart = state_of(device);
    // Taken before the lock, so time spent waiting for another writer counts against the timeout.
    // In write_byte the timeout starts only once the lock is held.
    const TickType_t start = xTaskGetTickCount();
    MutexGuard guard(uart.tx);
    if (!uart.open) return ERROR_INVALID_STATE;
    for (size_t i = 0; i < length; i++) {
        const error_t result = put_byte(uart, data[i], remaining(start, timeout));
        // Bytes before the failing one have already gone to the UART, and the caller is not told
        // how many.
        if (result != ERROR_NONE) return result;
    }
    return ERROR_NONE;
}

// Waits for all `length` bytes within `timeout`.
error_t read_bytes(Device* device, uint8_t* data, size_t length, TickType_t timeout) {
    UartState& uart = state_of(device);
    const TickType_t start = xTaskGetTickCount();
    MutexGuard guard(uart.rx);
    if (!uart.open) return ERROR_INVALID_STATE;
    for (size_t i = 0; i < length; i++) {
        const error_t result = get_byte(uart, &data[i], remaining(start, timeout));
        if (result != ERROR_NONE) return result;
    }
    return ERROR_NONE;
}

// Reports 1 or 0, never more, because the driver keeps no receive buffer of its own and RX_FULL
// tells only whether a byte is waiting.
error_t get_available(Device* device, size_t* available) {
    UartState& uart = state_of(device);
    MutexGuard guard(uart.rx);
    if (!uart.open) return ERROR_INVALID_STATE;
    *available = (read_state(uart) & CMSDK_UART_STATE_RX_FULL) != 0 ? 1 : 0;
    return ERROR_NONE;
}

error_t set_config(Device* device, const UartConfig* config) {
    UartState& uart = state_of(device);
    if (!is_supported(*config)) return ERROR_NOT_SUPPORTED;
    // At 25 MHz, 1562500 baud gives exactly 16 and passes; 2000000 gives 12 and is refused. Both
    // checks come before any change, so a refused configuration leaves the old one in force.
    if (divider_for(uart.clock_hz, config->baud_rate) < CMSDK_UART_MIN_BAUDDIV) return ERROR_INVALID_ARGUMENT;
    MutexGuard tx_guard(uart.tx);
    MutexGuard rx_guard(uart.rx);
    uart.config = *config;
    if (uart.open) {
        cmsdk_uart_write(uart.base, CMSDK_UART_BAUDDIV, divider_for(uart.clock_hz, uart.config.baud_rate));
    }
    return ERROR_NONE;
}

error_t get_config(Device* device, UartConfig* config) {
    UartState& uart = state_of(device);
    MutexGuard tx_guard(uart.tx);
    MutexGuard rx_guard(uart.rx);
    *config = uart.config;
    return ERROR_NONE;
}

error_t open(Device* device) {
    UartState& uart = state_of(device);
    MutexGuard tx_guard(uart.tx);
    MutexGuard rx_guard(uart.rx);
    if (uart.open) return ERROR_INVALID_STATE;
    enable(uart);
    return ERROR_NONE;
}

error_t close(Device* device) {
    UartState& uart = state_of(device);
    MutexGuard tx_guard(uart.tx);
    MutexGuard rx_guard(uart.rx);
    if (!uart.open) return ERROR_INVALID_STATE;
    // The console keeps its transmitter: the console's direct writes need it.
    cmsdk_uart_write(uart.base, CMSDK_UART_CTRL, uart.console ? CMSDK_UART_CTRL_TX_ENABLE : 0);
    uart.open = false;
    return ERROR_NONE;
}

bool is_open(Device* device) {
    UartState& uart = state_of(device);
    MutexGuard tx_guard(uart.tx);
    MutexGuard rx_guard(uart.rx);
    return uart.open;
}

error_t flush_input(Device* device) {
    UartState& uart = state_of(device);
    MutexGuard guard(uart.rx);
    if (!uart.open) return ERROR_INVALID_STATE;
    while ((read_state(uart) & CMSDK_UART_STATE_RX_FULL) != 0) {
        (void)cmsdk_uart_read(uart.base, CMSDK_UART_DATA);
    }
    return ERROR_NONE;
}

const UartControllerApi CMSDK_UART_API = {
    .read_byte = read_byte,
    .write_byte = write_byte,
    .write_bytes = write_bytes,
    .read_bytes = read_bytes,
    .get_available = get_available,
    .set_config = set_config,
    .get_config = get_config,
    .open = open,
    .close = close,
    .is_open = is_open,
    .flush_input = flush_input,
};

// The console's writer: whole writes through the device, waiting as long as
// it takes; while the device is closed, straight to the registers (the
// console keeps its transmitter), so that nothing is lost.
void write_console(void* context, const char* data, size_t length) {
    // With portMAX_DELAY no byte can time out, so the only failure is a closed device, found
    // before the first byte is sent. The direct write therefore repeats nothing.
    const error_t result =
        write_bytes(static_cast<Device*>(context), reinterpret_cast<const uint8_t*>(data), length, portMAX_DELAY);
    if (result != ERROR_NONE) console_write_direct(data, length);
}

// Also frees a half-built state: a mutex whose construction failed has a null handle and is
// skipped.
void free_state(UartState* uart) {
    if (uart->tx.handle != nullptr) mutex_destruct(&uart->tx);
    if (uart->rx.handle != nullptr) mutex_destruct(&uart->rx);
    delete uart;
}

error_t start_device(Device* device) {
    const auto* config = static_cast<const CmsdkUartDeviceConfig*>(device->config);
    if (config == nullptr || divider_for(config->clock_hz, config->baud_rate) < CMSDK_UART_MIN_BAUDDIV) {
        return ERROR_INVALID_ARGUMENT;
    }
    // The empty braces zero the state, so the device starts with no overruns counted.
    auto* uart = new (std::nothrow) UartState {};
    if (uart == nullptr) return ERROR_OUT_OF_MEMORY;
    mutex_construct(&uart->tx);
    mutex_construct(&uart->rx);
    if (uart->tx.handle == nullptr || uart->rx.handle == nullptr) {
        free_state(uart);
        return ERROR_OUT_OF_MEMORY;
    }
    uart->base = config->base;
    uart->clock_hz = config->clock_hz;
    uart->config = UartConfig {config->baud_rate, 8, UART_PARITY_NONE, 1, false};
    uart->console = config->console;
    // No lock is needed, as nothing else can reach the state yet. The device is open as soon as it
    // has started.
    enable(*uart);
    // Must precede console_set_writer: write_console finds the state through the driver data.
    device_set_driver_data(device, uart);
    if (uart->console) console_set_writer(write_console, device);
    return ERROR_NONE;
}

error_t stop_device(Device* device) {
    auto* uart = static_cast<UartState*>(device_get_driver_data(device));
    // The writer goes first, so that later console output takes the direct path before the state
    // disappears.
    if (uart->console) console_set_writer(nullptr, nullptr);
    device_set_driver_data(device, nullptr);
    free_state(uart);
    return ERROR_NONE;
}

const char* const COMPATIBLE[] = {"arm,cmsdk-uart", nullptr};

} // namespace

extern "C" {

Driver cmsdk_uart_driver = {
    .name = "cmsdk_uart",
    .compatible = COMPATIBLE,
    .start_device = start_device,
    .stop_device = stop_device,
    .api = &CMSDK_UART_API,
    .device_type = &UART_CONTROLLER_TYPE,
    .owner = &platform_mps2_an385_module,
    .internal = nullptr,
};

uint32_t cmsdk_uart_get_overruns(Device* device) {
    auto* uart = static_cast<UartState*>(device_get_driver_data(device));
    // A device that is not started reports 0. The count runs from the start of the device, and
    // closing or reopening does not reset it.
    if (uart == nullptr) return 0;
    MutexGuard guard(uart->rx);
    return uart->overruns;
}

} // extern "C"
