// The driver data of a GPIO controller device: the table of descriptors with
// the lock that guards their ownership fields.
#pragma once

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device_types/gpio_controller.h"

#include <cstdint>

struct GpioControllerData {
    GpioControllerData(uint32_t pin_count, void* controller_context);
    ~GpioControllerData();
    GpioControllerData(const GpioControllerData&) = delete;
    GpioControllerData& operator=(const GpioControllerData&) = delete;

    // Guards owner_type and flags of the descriptors, and pin_count reads.
    Mutex mutex;
    uint32_t pin_count;
    // pin_count descriptors, zero-filled; owned by this record.
    GpioDescriptor* descriptors = nullptr;
    void* controller_context;
};
