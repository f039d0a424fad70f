// PWM outputs: the type object and the forwarding functions.
#include "nimbra/device_types/pwm.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes PWM settings and queries to the PwmApi table of the device; period, duty, polarity and
// the enabled state are not stored here.
const DeviceType PWM_TYPE = {"pwm"};

error_t pwm_set_period(Device* device, uint32_t period) {
    return device_api<PwmApi>(device)->set_period(device, period);
}

error_t pwm_get_period(Device* device, uint32_t* period) {
    return device_api<PwmApi>(device)->get_period(device, period);
}

// Duty is not compared with the period here, so any limit between the two, or an order for setting
// them, is up to the driver.
error_t pwm_set_duty(Device* device, uint32_t duty) {
    return device_api<PwmApi>(device)->set_duty(device, duty);
}

error_t pwm_get_duty(Device* device, uint32_t* duty) {
    return device_api<PwmApi>(device)->get_duty(device, duty);
}

error_t pwm_set_inverted(Device* device, bool inverted) {
    return device_api<PwmApi>(device)->set_inverted(device, inverted);
}

error_t pwm_is_inverted(Device* device, bool* inverted) {
    return device_api<PwmApi>(device)->is_inverted(device, inverted);
}

error_t pwm_enable(Device* device) {
    return device_api<PwmApi>(device)->enable(device);
}

error_t pwm_disable(Device* device) {
    return device_api<PwmApi>(device)->disable(device);
}

// The answer goes through the pointer because the return value carries the error code; read it
// only after ERROR_NONE.
error_t pwm_is_enabled(Device* device, bool* enabled) {
    return device_api<PwmApi>(device)->is_enabled(device, enabled);
}

} // extern "C"
