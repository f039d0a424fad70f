// Kernel-private state behind Driver::internal.
#pragma once

#include "nimbra/driver.h"

#include <atomic>
#include <cstdint>

struct DriverInternal {
    // Devices currently bound. Atomic, so that devices of one driver may be
    // started and stopped from several tasks at once.
    std::atomic<int32_t> bind_count;
    // Set by driver_destruct just before the state is freed.
    bool destroyed;
};
