// GPIO RGB LED driver: three output pins, each on or off.
#include "nimbra/drivers/rgb_led_gpio.h"

#include "nimbra/kernel_init.h"
#include "nimbra/log.h"

#include <new>

namespace {

const char* TAG = "RgbLedGpio";

// The three descriptors are held from start to stop. The colour is kept while the LED is disabled,
// so enabling it again shows the last one set.
struct RgbLedGpioData {
    GpioDescriptor* red;
    GpioDescriptor* green;
    GpioDescriptor* blue;
    RgbColor color;
    bool enabled;
};

const RgbLedGpioConfig* config_of(Device* device) {
    return static_cast<const RgbLedGpioConfig*>(device->config);
}

RgbLedGpioData* data_of(Device* device) {
    return static_cast<RgbLedGpioData*>(device_get_driver_data(device));
}

// Any non-zero byte is fully on. The first failing pin ends the sequence.
error_t apply_levels(Device* device) {
    const RgbLedGpioData& data = *data_of(device);
    // Pairs each pin with its colour byte so that one loop drives them in the order red, green,
    // blue.
    const struct {
        GpioDescriptor* pin;
        uint8_t value;
    } channels[] = {{data.red, data.color.red}, {data.green, data.color.green}, {data.blue, data.color.blue}};
    for (const auto& channel : channels) {
        // While disabled, each pin is set to false whatever its colour. When enabled, the colour
        // (0, 1, 255) gives false, true, true.
        const error_t result = gpio_descriptor_set_level(channel.pin, data.enabled && channel.value != 0);
        if (result != ERROR_NONE) {
            log_generic(LOG_LEVEL_ERROR, TAG, "Failed to apply LED levels");
            return result;
        }
    }
    return ERROR_NONE;
}

// The colour is stored before it is applied, so it is what get_color returns even if a pin fails.
// On a disabled LED the call just records the colour for later, as the pins stay at false.
error_t rgb_led_gpio_set_color(Device* device, RgbColor color) {
    data_of(device)->color = color;
    return apply_levels(device);
}

error_t rgb_led_gpio_get_color(Device* device, RgbColor* color) {
    *color = data_of(device)->color;
    return ERROR_NONE;
}

// The flag stays set when a pin fails, so a later set_color drives the pins as enabled.
error_t rgb_led_gpio_enable(Device* device) {
    data_of(device)->enabled = true;
    return apply_levels(device);
}

// There is no status to return, so a failure shows only in the log entry from apply_levels.
void rgb_led_gpio_disable(Device* device) {
    data_of(device)->enabled = false;
    apply_levels(device);
}

// The output direction is added here, so the board's pin entry need not include it. Null means the
// pin could not be claimed or configured.
GpioDescriptor* acquire_output(const GpioPinSpec& pin) {
    return gpio_descriptor_acquire(pin.controller, pin.pin, static_cast<uint16_t>(pin.flags | GPIO_FLAG_OUTPUT),
                                   GPIO_OWNER_GPIO);
}

// Claims the pins one after another, and each failure releases those already held, so that a
// failed start leaves no pin in use.
error_t start_led(Device* device) {
    const RgbLedGpioConfig& config = *config_of(device);
    GpioDescriptor* red = acquire_output(config.red);
    if (red == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to acquire red GPIO descriptor");
        return ERROR_RESOURCE;
    }
    GpioDescriptor* green = acquire_output(config.green);
    if (green == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to acquire green GPIO descriptor");
        gpio_descriptor_release(red);
        return ERROR_RESOURCE;
    }
    GpioDescriptor* blue = acquire_output(config.blue);
    if (blue == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to acquire blue GPIO descriptor");
        gpio_descriptor_release(red);
        gpio_descriptor_release(green);
        return ERROR_RESOURCE;
    }
    auto* data = new (std::nothrow) RgbLedGpioData {red, green, blue, config.color, false};
    if (data == nullptr) {
        gpio_descriptor_release(red);
        gpio_descriptor_release(green);
        gpio_descriptor_release(blue);
        return ERROR_OUT_OF_MEMORY;
    }
    // This must come before the levels are applied, because enable and apply_levels find the pins
    // through the driver data.
    device_set_driver_data(device, data);
    // Both branches write the pins: an LED that is not enabled at start is actively set to false.
    // A failure is only a warning, and the device still starts.
    if (config.enable_on_start) {
        if (rgb_led_gpio_enable(device) != ERROR_NONE) {
            log_generic(LOG_LEVEL_WARNING, TAG, "led_gpio_enable(%s) failed", device->name);
        }
    } else if (apply_levels(device) != ERROR_NONE) {
        log_generic(LOG_LEVEL_WARNING, TAG, "led_gpio_apply_levels(%s) failed", device->name);
    }
    return ERROR_NONE;
}

// The LED is switched off first, while the pins are still owned and the record still exists. The
// descriptors are released before the record that holds their pointers is deleted.
error_t stop_led(Device* device) {
    rgb_led_gpio_disable(device);
    RgbLedGpioData* data = data_of(device);
    gpio_descriptor_release(data->red);
    gpio_descriptor_release(data->green);
    gpio_descriptor_release(data->blue);
    device_set_driver_data(device, nullptr);
    delete data;
    return ERROR_NONE;
}

const RgbLedApi RGB_LED_GPIO_API = {
    .set_color = rgb_led_gpio_set_color,
    .get_color = rgb_led_gpio_get_color,
    .enable = rgb_led_gpio_enable,
    .disable = rgb_led_gpio_disable,
};

const char* const COMPATIBLE[] = {"rgb-led-gpio", nullptr};

} // namespace

extern "C" {

Driver rgb_led_gpio_driver = {
    .name = "rgb_led_gpio",
    .compatible = COMPATIBLE,
    .start_device = start_led,
    .stop_device = stop_led,
    .api = &RGB_LED_GPIO_API,
    .device_type = &RGB_LED_TYPE,
    .owner = &root_module,
    .internal = nullptr,
};

} // extern "C"
