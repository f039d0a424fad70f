// The accessors of cmsdk_uart_registers.h and mps2_fpgaio_registers.h on the
// host: each register access goes to the model of its base address.
#include "register_fake.h"

#include "cmsdk_uart_registers.h"
#include "mps2_fpgaio_registers.h"

#include <map>

namespace nimbra::test {

namespace {

// A static inside a function is built on the first call, so the map is ready however early an
// accessor runs. Adding a model for another address leaves references to existing ones valid.
std::map<uintptr_t, FakeUart>& uarts() {
    static std::map<uintptr_t, FakeUart> models;
    return models;
}

std::map<uintptr_t, FakeFpgaio>& fpgaios() {
    static std::map<uintptr_t, FakeFpgaio> models;
    return models;
}

} // namespace

// An unknown address yields a fresh model with its default values, not an error, so a wrong base
// shows up as registers that stay zero.
FakeUart& fake_uart(uintptr_t base) {
    return uarts()[base];
}

FakeFpgaio& fake_fpgaio(uintptr_t base) {
    return fpgaios()[base];
}

// Destroys the models, so a reference taken before the reset must not be used after it. Values
// preset for a test have to be written afterwards.
void reset_register_fakes() {
    uarts().clear();
    fpgaios().clear();
}

} // namespace nimbra::test

using nimbra::test::fake_fpgaio;
using nimbra::test::fake_uart;

extern "C" uint32_t cmsdk_uart_read(uintptr_t base, CmsdkUartRegister reg) {
    auto& uart = fake_uart(base);
    switch (reg) {
        case CMSDK_UART_DATA: {
            // An empty receiver reads as 0, the same as a received zero byte; RX_FULL in STATE
            // tells them apart.
            if (uart.received.empty()) return 0;
            const uint8_t byte = uart.received.front();
            uart.received.pop_front();
            return byte;
        }
        case CMSDK_UART_STATE: {
            uint32_t state = 0;
            // With 3, three reads show TX_FULL and the fourth does not. A negative count is not
            // decremented, so it stays full.
            if (uart.tx_full_reads != 0) {
                state |= CMSDK_UART_STATE_TX_FULL;
                if (uart.tx_full_reads > 0) uart.tx_full_reads--;
            }
            if (!uart.received.empty()) state |= CMSDK_UART_STATE_RX_FULL;
            if (uart.rx_overrun) state |= CMSDK_UART_STATE_RX_OVERRUN;
            return state;
        }
        case CMSDK_UART_CTRL: return uart.ctrl;
        case CMSDK_UART_BAUDDIV: return uart.bauddiv;
        default: return 0;
    }
}

extern "C" void cmsdk_uart_write(uintptr_t base, CmsdkUartRegister reg, uint32_t value) {
    auto& uart = fake_uart(base);
    switch (reg) {
        case CMSDK_UART_DATA:
            if ((uart.ctrl & CMSDK_UART_CTRL_TX_ENABLE) != 0) {
                uart.transmitted.push_back(static_cast<uint8_t>(value));
            } else {
                uart.dropped.push_back(static_cast<uint8_t>(value));
            }
            break;
        case CMSDK_UART_STATE:
            // The overrun bit is cleared by writing 1 to it; other bits are ignored. The count
            // rises even if no overrun was set.
            if ((value & CMSDK_UART_STATE_RX_OVERRUN) != 0) {
                uart.rx_overrun = false;
                uart.overrun_clears++;
            }
            break;
        case CMSDK_UART_CTRL: uart.ctrl = value; break;
        case CMSDK_UART_BAUDDIV: uart.bauddiv = value; break;
        default: break;
    }
}

extern "C" uint32_t mps2_fpgaio_read(uintptr_t base, Mps2FpgaioRegister reg) {
    auto& block = fake_fpgaio(base);
    // Registers other than these two read as 0.
    return reg == MPS2_FPGAIO_LED0 ? block.led0 : reg == MPS2_FPGAIO_BUTTON ? block.button : 0;
}

extern "C" void mps2_fpgaio_write(uintptr_t base, Mps2FpgaioRegister reg, uint32_t value) {
    auto& block = fake_fpgaio(base);
    // BUTTON is read-only.
    if (reg == MPS2_FPGAIO_LED0) {
        block.led0 = value;
        block.led0_writes++;
    }
}
