// GPIO backlight driver: a backlight that is either on or off, through one
// output pin.
#include "nimbra/drivers/gpio_backlight.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/kernel_init.h"
#include "nimbra/log.h"

#include <new>

namespace {

// Drives one output pin to switch a backlight on or off. Starting acquires the pin, stores the
// driver data and applies the configured default; stopping switches the light off and releases the
// pin. In between, brightness calls set the pin level and record it in the driver data, so they
// are valid only while that data exists. Brightness queries report the recorded state and do not
// read the pin.
const char* TAG = "GpioBacklight";

// The descriptor is held from start to stop. enabled follows the last level that was set
// successfully.
struct GpioBacklightData {
    GpioDescriptor* descriptor;
    bool enabled;
};

const GpioBacklightConfig* config_of(Device* device) {
    return static_cast<const GpioBacklightConfig*>(device->config);
}

GpioBacklightData* data_of(Device* device) {
    return static_cast<GpioBacklightData*>(device_get_driver_data(device));
}

// The flag changes only after the pin has been set, so a failure leaves the previous state on
// record.
error_t enable(Device* device) {
    GpioBacklightData* data = data_of(device);
    const error_t result = gpio_descriptor_set_level(data->descriptor, true);
    if (result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to enable backlight");
        return result;
    }
    data->enabled = true;
    return ERROR_NONE;
}

error_t disable(Device* device) {
    GpioBacklightData* data = data_of(device);
    const error_t result = gpio_descriptor_set_level(data->descriptor, false);
    if (result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to disable backlight");
        return result;
    }
    data->enabled = false;
    return ERROR_NONE;
}

// Any value but 0 means fully on: 1 and 255 act the same, and both read back as 1.
error_t gpio_backlight_set_brightness(Device* device, uint8_t brightness) {
    return brightness != 0 ? enable(device) : disable(device);
}

error_t gpio_backlight_set_brightness_default(Device* device) {
    return config_of(device)->default_on ? enable(device) : disable(device);
}

error_t gpio_backlight_get_brightness(Device* device, uint8_t* brightness) {
    *brightness = data_of(device)->enabled ? 1 : 0;
    return ERROR_NONE;
}

uint8_t gpio_backlight_get_min_brightness(Device*) {
    return 0;
}

// A maximum of 1 tells callers that there are just two levels, 0 and 1.
uint8_t gpio_backlight_get_max_brightness(Device*) {
    return 1;
}

error_t start_backlight(Device* device) {
    const GpioPinSpec& pin = config_of(device)->pin;
    // The output flag is added here, so the config need not contain it. The OR yields an int,
    // hence the cast back to 16 bits.
    GpioDescriptor* descriptor = gpio_descriptor_acquire(
        pin.controller, pin.pin, static_cast<uint16_t>(pin.flags | GPIO_FLAG_OUTPUT), GPIO_OWNER_GPIO);
    if (descriptor == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to acquire GPIO descriptor");
        return ERROR_RESOURCE;
    }
    auto* data = new (std::nothrow) GpioBacklightData {descriptor, false};
    if (data == nullptr) {
        // Without this release the pin would stay acquired although the device did not start.
        gpio_descriptor_release(descriptor);
        return ERROR_OUT_OF_MEMORY;
    }
    // Must come before the default is applied, since enable and disable find the descriptor
    // through the driver data.
    device_set_driver_data(device, data);
    // A failure here is only logged: the device still starts, with enabled left false, and
    // brightness can be set later.
    if (gpio_backlight_set_brightness_default(device) != ERROR_NONE) {
        log_generic(LOG_LEVEL_WARNING, TAG, "gpio_backlight_set_brightness_default(%s) failed", device->name);
    }
    return ERROR_NONE;
}

error_t stop_backlight(Device* device) {
    // A failure to switch off is logged by disable; the pin is let go anyway.
    disable(device);
    GpioBacklightData* data = data_of(device);
    gpio_descriptor_release(data->descriptor);
    // Cleared before the delete, so the device does not keep a pointer to freed memory.
    device_set_driver_data(device, nullptr);
    delete data;
    return ERROR_NONE;
}

const BacklightApi GPIO_BACKLIGHT_API = {
    .set_brightness = gpio_backlight_set_brightness,
    .set_brightness_default = gpio_backlight_set_brightness_default,
    .get_brightness = gpio_backlight_get_brightness,
    .get_min_brightness = gpio_backlight_get_min_brightness,
    .get_max_brightness = gpio_backlight_get_max_brightness,
};

// Lookup uses this spelling with a hyphen, while the driver's name has an underscore;
// driver_find_compatible compares whole strings, so the two are not interchangeable.
const char* const COMPATIBLE[] = {"gpio-backlight", nullptr};

} // namespace

extern "C" {

// With an owner set, the driver is not permanent: it can be removed, and destructed once no device
// is bound to it.
Driver gpio_backlight_driver = {
    .name = "gpio_backlight",
    .compatible = COMPATIBLE,
    .start_device = start_backlight,
    .stop_device = stop_backlight,
    .api = &GPIO_BACKLIGHT_API,
    .device_type = &BACKLIGHT_TYPE,
    .owner = &root_module,
    .internal = nullptr,
};

} // extern "C"
