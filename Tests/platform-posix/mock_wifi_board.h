// A board with the POSIX platform: the platform module started and one mock
// Wi-Fi device, "wifi0", started through the driver that the module registers.
#pragma once

#include "nimbra/device.h"

namespace nimbra::test {

class MockWifiBoard {
public:
    MockWifiBoard();
    // Brings the device and the module back to not constructed from whatever
    // state the test left them in, so the process-wide registries are clean.
    ~MockWifiBoard();
    MockWifiBoard(const MockWifiBoard&) = delete;
    MockWifiBoard& operator=(const MockWifiBoard&) = delete;

    Device device {};
};

} // namespace nimbra::test
