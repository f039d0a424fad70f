// Register fakes of the CMSDK UART and the FPGA I/O block: the accessors the
// drivers call, answered by a model per base address instead of by hardware.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace nimbra::test {

struct FakeUart {
    uint32_t ctrl = 0;
    uint32_t bauddiv = 0;
    // Bytes written to DATA while the transmitter was enabled, in order.
    std::vector<uint8_t> transmitted;
    // Bytes written while it was not.
    std::vector<uint8_t> dropped;
    // Bytes waiting in the receiver; RX_FULL while it is not empty.
    std::deque<uint8_t> received;
    // STATE reads left that show TX_FULL; a negative value: always full.
    int tx_full_reads = 0;
    bool rx_overrun = false;
    // Writes of 1 to the RX_OVERRUN bit of STATE.
    int overrun_clears = 0;
};

struct FakeFpgaio {
    uint32_t led0 = 0;
    uint32_t button = 0;
    int led0_writes = 0;
};

// The model at `base`, made on first use; reset_register_fakes forgets them all.
FakeUart& fake_uart(uintptr_t base);
FakeFpgaio& fake_fpgaio(uintptr_t base);
void reset_register_fakes();

} // namespace nimbra::test
