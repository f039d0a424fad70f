// GPIO hog driver: claims the configured pin at start and holds it at a
// fixed level or as an input until the device stops. The driver data is the
// pin's descriptor.
#include "nimbra/drivers/gpio_hog.h"

#include "device_types/gpio_hog_type.h"
#include "nimbra/kernel_init.h"
#include "nimbra/log.h"

namespace {

const char* TAG = "GpioHog";

// What a mode means for the pin: the direction to add to its flags, and whether a level is to be
// driven. The level has no meaning when sets_level is false.
struct HogSetting {
    uint16_t direction_flag;
    bool sets_level;
    bool level;
};

// An unknown mode returns false and leaves the setting untouched; start_hog then gives up before
// it has claimed a pin.
bool setting_for_mode(GpioHogMode mode, HogSetting* setting) {
    switch (mode) {
        case GPIO_HOG_MODE_OUTPUT_HIGH: *setting = {GPIO_FLAG_OUTPUT, true, true}; return true;
        case GPIO_HOG_MODE_OUTPUT_LOW: *setting = {GPIO_FLAG_OUTPUT, true, false}; return true;
        case GPIO_HOG_MODE_INPUT: *setting = {GPIO_FLAG_INPUT, false, false}; return true;
        default: return false;
    }
}

error_t start_hog(Device* device) {
    const auto* config = static_cast<const GpioHogConfig*>(device->config);
    HogSetting setting {};
    if (!setting_for_mode(config->mode, &setting)) return ERROR_RESOURCE;

    const GpioPinSpec& pin = config->pin;
    // The direction is added to the configured flags, so other options given for the pin are kept.
    GpioDescriptor* descriptor = gpio_descriptor_acquire(
        pin.controller, pin.pin, static_cast<uint16_t>(pin.flags | setting.direction_flag), GPIO_OWNER_HOG);
    if (descriptor == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to acquire GPIO descriptor");
        return ERROR_RESOURCE;
    }
    // Input mode skips the level call. If the level cannot be set, the pin is released here,
    // because its descriptor has not been stored yet and stop_hog could not find it.
    if (setting.sets_level && gpio_descriptor_set_level(descriptor, setting.level) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to set initial level to %d", setting.level ? 1 : 0);
        gpio_descriptor_release(descriptor);
        return ERROR_RESOURCE;
    }
    device_set_driver_data(device, descriptor);
    return ERROR_NONE;
}

// Needs the descriptor stored by a successful start. The level is not changed before the release;
// only the ownership is given up.
error_t stop_hog(Device* device) {
    auto* descriptor = static_cast<GpioDescriptor*>(device_get_driver_data(device));
    gpio_descriptor_release(descriptor);
    device_set_driver_data(device, nullptr);
    return ERROR_NONE;
}

const char* const COMPATIBLE[] = {"gpio-hog", nullptr};

} // namespace

extern "C" {

Driver gpio_hog_driver = {
    .name = "gpio_hog",
    .compatible = COMPATIBLE,
    .start_device = start_hog,
    .stop_device = stop_hog,
    .api = nullptr,
    .device_type = &GPIO_HOG_TYPE,
    .owner = &root_module,
    .internal = nullptr,
};

} // extern "C"
