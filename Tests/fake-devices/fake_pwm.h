// A fake PWM output: period, duty and enable are plain variables, the entries
// the kernel's drivers use can be made to fail, and calls are counted. Its
// state record is the device's `config`.
#pragma once

#include "fake_devices.h"

#include "nimbra/driver.h"

#include <cstdint>

namespace nimbra::test {

inline constexpr const char* FAKE_PWM_COMPATIBLE = "fake-pwm";

extern Driver fake_pwm_driver;

struct FakePwmState {
    uint32_t period = 1000;
    uint32_t duty = 0;
    bool inverted = false;
    bool enabled = false;
    error_t get_period_result = ERROR_NONE;
    error_t set_duty_result = ERROR_NONE;
    error_t enable_result = ERROR_NONE;
    error_t disable_result = ERROR_NONE;
    int set_duty_calls = 0;
    int enable_calls = 0;
    int disable_calls = 0;
};

struct FakePwm : DeviceWith<FakePwmState> {
    explicit FakePwm(const char* name, uint32_t period = 1000) : DeviceWith(name) { config.period = period; }
    error_t start() { return DeviceWith::start(FAKE_PWM_COMPATIBLE); }
};

} // namespace nimbra::test
