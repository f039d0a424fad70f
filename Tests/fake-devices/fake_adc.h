// A fake ADC controller: every channel reads the state's `raw` value, or
// fails with `read_result`; reads are counted with their last arguments. Its
// state record is the device's `config`.
#pragma once

#include "fake_devices.h"

#include "nimbra/driver.h"

#include <FreeRTOS.h>

#include <cstdint>

namespace nimbra::test {

inline constexpr const char* FAKE_ADC_COMPATIBLE = "fake-adc";

extern Driver fake_adc_driver;

struct FakeAdcState {
    int32_t raw = 0;
    error_t read_result = ERROR_NONE;
    int read_calls = 0;
    uint8_t last_channel = 0;
    TickType_t last_timeout = 0;
};

struct FakeAdc : DeviceWith<FakeAdcState> {
    explicit FakeAdc(const char* name) : DeviceWith(name) {}
    error_t start() { return DeviceWith::start(FAKE_ADC_COMPATIBLE); }
};

} // namespace nimbra::test
