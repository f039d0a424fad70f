// PWM RGB LED driver: three PWM outputs whose duties follow the colour bytes.
#include "nimbra/drivers/rgb_led_pwm.h"

#include "nimbra/device_types/pwm.h"
#include "nimbra/kernel_init.h"
#include "nimbra/log.h"

#include <new>

namespace {

const char* TAG = "RgbLedPwm";

// The PWM devices come from the configuration, so only the changing state is kept here. The colour
// is stored whether or not the outputs are enabled.
struct RgbLedPwmData {
    RgbColor color;
    bool enabled;
};

const RgbLedPwmConfig* config_of(Device* device) {
    return static_cast<const RgbLedPwmConfig*>(device->config);
}

RgbLedPwmData* data_of(Device* device) {
    return static_cast<RgbLedPwmData*>(device_get_driver_data(device));
}

// duty = value * period / 255; the product of a byte and a 32-bit period fits in 64 bits.
error_t apply_channel(Device* pwm, uint8_t value) {
    // The period is read on each call, so the duty follows a period that has changed since the
    // last colour.
    uint32_t period = 0;
    const error_t result = pwm_get_period(pwm, &period);
    if (result != ERROR_NONE) return result;
    // With a period of 1000, the value 128 gives 128000 / 255 = 501, rounded down; 255 gives the
    // full period and 0 gives 0. The widening matters: 255 times a period of 20000000 is
    // 5100000000, more than 32 bits hold.
    return pwm_set_duty(pwm, static_cast<uint32_t>(static_cast<uint64_t>(value) * period / 255));
}

// Stops at the first failing channel; those before it keep their new duty. Only duties are set
// here, so the outputs are neither enabled nor disabled by a colour change.
error_t apply_color(Device* device) {
    const RgbLedPwmConfig& config = *config_of(device);
    const RgbColor color = data_of(device)->color;
    error_t result = apply_channel(config.red, color.red);
    if (result == ERROR_NONE) result = apply_channel(config.green, color.green);
    if (result == ERROR_NONE) result = apply_channel(config.blue, color.blue);
    if (result != ERROR_NONE) log_generic(LOG_LEVEL_ERROR, TAG, "Failed to apply LED color");
    return result;
}

// The colour is stored first, so get_color returns the requested one even when applying it fails.
error_t rgb_led_pwm_set_color(Device* device, RgbColor color) {
    data_of(device)->color = color;
    return apply_color(device);
}

error_t rgb_led_pwm_get_color(Device* device, RgbColor* color) {
    *color = data_of(device)->color;
    return ERROR_NONE;
}

// Channels already switched on are switched off again when a later one fails.
error_t rgb_led_pwm_enable(Device* device) {
    const RgbLedPwmConfig& config = *config_of(device);
    error_t result = pwm_enable(config.red);
    if (result != ERROR_NONE) return result;
    result = pwm_enable(config.green);
    if (result != ERROR_NONE) {
        pwm_disable(config.red);
        return result;
    }
    result = pwm_enable(config.blue);
    if (result != ERROR_NONE) {
        pwm_disable(config.green);
        pwm_disable(config.red);
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to enable LED");
        return result;
    }
    // Reached only when all three outputs are on; a failed enable leaves the flag as it was.
    data_of(device)->enabled = true;
    return ERROR_NONE;
}

// Failures are ignored, so one output that cannot be disabled does not keep the others on.
void rgb_led_pwm_disable(Device* device) {
    const RgbLedPwmConfig& config = *config_of(device);
    data_of(device)->enabled = false;
    pwm_disable(config.red);
    pwm_disable(config.green);
    pwm_disable(config.blue);
}

error_t start_led(Device* device) {
    const RgbLedPwmConfig& config = *config_of(device);
    auto* data = new (std::nothrow) RgbLedPwmData {config.color, false};
    if (data == nullptr) return ERROR_OUT_OF_MEMORY;
    // Set before apply_color, which reads the colour back through the driver data.
    device_set_driver_data(device, data);
    // The duties are set before the outputs are enabled, so the LED comes on in its configured
    // colour. A failure here ends the start, and the pointer is cleared before the record is
    // freed.
    const error_t result = apply_color(device);
    if (result != ERROR_NONE) {
        device_set_driver_data(device, nullptr);
        delete data;
        return result;
    }
    // The result is not used: if enabling fails, the device counts as started with its outputs
    // off, and a later enable can try again.
    if (config.enable_on_start) rgb_led_pwm_enable(device);
    return ERROR_NONE;
}

// Disabling comes first because it still writes to the record that is deleted below.
error_t stop_led(Device* device) {
    rgb_led_pwm_disable(device);
    RgbLedPwmData* data = data_of(device);
    device_set_driver_data(device, nullptr);
    delete data;
    return ERROR_NONE;
}

const RgbLedApi RGB_LED_PWM_API = {
    .set_color = rgb_led_pwm_set_color,
    .get_color = rgb_led_pwm_get_color,
    .enable = rgb_led_pwm_enable,
    .disable = rgb_led_pwm_disable,
};

const char* const COMPATIBLE[] = {"rgb-led-pwm", nullptr};

} // namespace

extern "C" {

Driver rgb_led_pwm_driver = {
    .name = "rgb_led_pwm",
    .compatible = COMPATIBLE,
    .start_device = start_led,
    .stop_device = stop_led,
    .api = &RGB_LED_PWM_API,
    .device_type = &RGB_LED_TYPE,
    .owner = &root_module,
    .internal = nullptr,
};

} // extern "C"
