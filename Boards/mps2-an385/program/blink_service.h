// The service "led-blink": while it runs, LED 0 of the FPGA I/O controller
// (pin 0 of gpio0) toggles every half period, and each change is logged
// under "blink" with the level read back from the LED register.
#pragma once

#include "nimbra/service/service_manager.h"

namespace board {

extern const ServiceManifest BLINK_SERVICE;

// Changes of the LED since the service last started.
uint32_t blink_count();

} // namespace board
