// PWM outputs: the type object and the forwarding functions.
#include "nimbra/device_types/pwm.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Public entry points for PWM devices: each one has device_entry look up a PwmApi member for the
// device and calls the result with the same arguments. Nothing is cached, so settings live in the
// driver alone.
const DeviceType PWM_TYPE = {"pwm"};

error_t pwm_set_period(Device* device, uint32_t period) {
    return device_entry(device, &PwmApi::set_period, PWM_TYPE, __func__)(device, period);
}

error_t pwm_get_period(Device* device, uint32_t* period) {
    return device_entry(device, &PwmApi::get_period, PWM_TYPE, __func__)(device, period);
}

// The PWM backlight reads the period first and passes a duty from 0 to that period: brightness 128
// in a range of 0 to 255 with a period of 1000 gives 128 * 1000 / 255 = 501.
error_t pwm_set_duty(Device* device, uint32_t duty) {
    return device_entry(device, &PwmApi::set_duty, PWM_TYPE, __func__)(device, duty);
}

error_t pwm_get_duty(Device* device, uint32_t* duty) {
    return device_entry(device, &PwmApi::get_duty, PWM_TYPE, __func__)(device, duty);
}

error_t pwm_set_inverted(Device* device, bool inverted) {
    return device_entry(device, &PwmApi::set_inverted, PWM_TYPE, __func__)(device, inverted);
}

// The answer arrives in *inverted; the return value is a status and must not be used as the
// answer.
error_t pwm_is_inverted(Device* device, bool* inverted) {
    return device_entry(device, &PwmApi::is_inverted, PWM_TYPE, __func__)(device, inverted);
}

error_t pwm_enable(Device* device) {
    return device_entry(device, &PwmApi::enable, PWM_TYPE, __func__)(device);
}

error_t pwm_disable(Device* device) {
    return device_entry(device, &PwmApi::disable, PWM_TYPE, __func__)(device);
}

error_t pwm_is_enabled(Device* device, bool* enabled) {
    return device_entry(device, &PwmApi::is_enabled, PWM_TYPE, __func__)(device, enabled);
}

} // extern "C"
