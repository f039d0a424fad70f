// A board with the POSIX platform, brought up by kernel_init: the kernel
// module, the platform module, and one mock Wi-Fi device "wifi0" started
// through the driver that the platform module registers.
#pragma once

#include "nimbra/device.h"

namespace nimbra::test {

class MockWifiBoard {
public:
    MockWifiBoard();
    // Brings the device and both modules back to not constructed from
    // whatever state the test left them in, so that the next board can boot.
    // The kernel's own drivers stay registered, as they do on a real board.
    ~MockWifiBoard();
    MockWifiBoard(const MockWifiBoard&) = delete;
    MockWifiBoard& operator=(const MockWifiBoard&) = delete;

    Device device {};
};

} // namespace nimbra::test
