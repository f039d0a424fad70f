// PWM backlight driver: brightness from the configured minimum to maximum as
// a PWM duty from 0 to the period.
#include "nimbra/drivers/pwm_backlight.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/pwm.h"
#include "nimbra/kernel_init.h"
#include "nimbra/log.h"

#include <new>

namespace {

const char* TAG = "PwmBacklight";

struct PwmBacklightData {
    // The last brightness requested successfully.
    uint8_t brightness;
};

const PwmBacklightConfig* config_of(Device* device) {
    return static_cast<const PwmBacklightConfig*>(device->config);
}

PwmBacklightData* data_of(Device* device) {
    return static_cast<PwmBacklightData*>(device_get_driver_data(device));
}

// The range is min < max (checked at start), so the divisor is never 0; the
// product stays below 2^40 and the quotient at most the period.
uint32_t duty_for(const PwmBacklightConfig& config, uint8_t brightness, uint32_t period) {
    const uint64_t steps = static_cast<uint64_t>(brightness - config.min_brightness);
    const uint64_t range = static_cast<uint64_t>(config.max_brightness - config.min_brightness);
    return static_cast<uint32_t>(steps * period / range);
}

error_t apply_brightness(Device* device, uint8_t brightness) {
    const PwmBacklightConfig& config = *config_of(device);
    if (brightness <= config.min_brightness) {
        // Off: the duty is left as it is for the next time the PWM is enabled.
        const error_t result = pwm_disable(config.pwm);
        if (result != ERROR_NONE) {
            log_generic(LOG_LEVEL_ERROR, TAG, "Failed to disable PWM");
            return result;
        }
        return ERROR_NONE;
    }
    if (brightness > config.max_brightness) brightness = config.max_brightness;
    uint32_t period = 0;
    error_t result = pwm_get_period(config.pwm, &period);
    if (result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to get PWM period");
        return result;
    }
    result = pwm_set_duty(config.pwm, duty_for(config, brightness, period));
    if (result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to set PWM duty");
        return result;
    }
    return pwm_enable(config.pwm);
}

error_t pwm_backlight_set_brightness(Device* device, uint8_t brightness) {
    const error_t result = apply_brightness(device, brightness);
    if (result != ERROR_NONE) return result;
    data_of(device)->brightness = brightness;
    return ERROR_NONE;
}

error_t pwm_backlight_set_brightness_default(Device* device) {
    return pwm_backlight_set_brightness(device, config_of(device)->default_brightness);
}

error_t pwm_backlight_get_brightness(Device* device, uint8_t* brightness) {
    *brightness = data_of(device)->brightness;
    return ERROR_NONE;
}

uint8_t pwm_backlight_get_min_brightness(Device* device) {
    return config_of(device)->min_brightness;
}

uint8_t pwm_backlight_get_max_brightness(Device* device) {
    return config_of(device)->max_brightness;
}

error_t start_backlight(Device* device) {
    const PwmBacklightConfig& config = *config_of(device);
    if (config.min_brightness >= config.max_brightness) return ERROR_INVALID_ARGUMENT;
    auto* data = new (std::nothrow) PwmBacklightData {config.min_brightness};
    if (data == nullptr) return ERROR_OUT_OF_MEMORY;
    device_set_driver_data(device, data);
    // Failures are logged by the apply step; the backlight starts anyway.
    pwm_backlight_set_brightness_default(device);
    return ERROR_NONE;
}

error_t stop_backlight(Device* device) {
    // The minimum disables the PWM.
    pwm_backlight_set_brightness(device, config_of(device)->min_brightness);
    PwmBacklightData* data = data_of(device);
    device_set_driver_data(device, nullptr);
    delete data;
    return ERROR_NONE;
}

const BacklightApi PWM_BACKLIGHT_API = {
    .set_brightness = pwm_backlight_set_brightness,
    .set_brightness_default = pwm_backlight_set_brightness_default,
    .get_brightness = pwm_backlight_get_brightness,
    .get_min_brightness = pwm_backlight_get_min_brightness,
    .get_max_brightness = pwm_backlight_get_max_brightness,
};

const char* const COMPATIBLE[] = {"pwm-backlight", nullptr};

} // namespace

extern "C" {

Driver pwm_backlight_driver = {
    .name = "pwm_backlight",
    .compatible = COMPATIBLE,
    .start_device = start_backlight,
    .stop_device = stop_backlight,
    .api = &PWM_BACKLIGHT_API,
    .device_type = &BACKLIGHT_TYPE,
    .owner = &root_module,
    .internal = nullptr,
};

} // extern "C"
