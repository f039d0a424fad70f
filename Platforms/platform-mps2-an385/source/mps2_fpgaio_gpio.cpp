// FPGA I/O LEDs and buttons as a GPIO controller: the pin table (flags) under
// one lock, the levels in the block's registers through the accessor.
#include "mps2_fpgaio_gpio.h"

#include "mps2_fpgaio_registers.h"
#include "platform_mps2_an385_module.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/drivers/gpio_controller.h"

#include <new>

namespace {

using nimbra::MutexGuard;

// State of one started device, allocated in start_controller and freed in stop_controller. `base`
// and the counts are set once at start and then only read, so they need no lock; `mutex` covers
// `flags` and updates of the LED register.
struct FpgaioPins {
    Mutex mutex;
    uintptr_t base;
    uint8_t led_count;
    uint8_t button_count;
    // Indexed by pin, LEDs first and buttons after them; the size allows for both counts at their
    // maximum.
    uint16_t flags[2 * MPS2_FPGAIO_MAX_PINS];
};

FpgaioPins& pins_of(GpioDescriptor* descriptor) {
    return *static_cast<FpgaioPins*>(descriptor->controller_context);
}

bool is_led(const FpgaioPins& pins, uint8_t pin) {
    return pin < pins.led_count;
}

// The pin's bit in its register.
uint32_t bit_of(const FpgaioPins& pins, uint8_t pin) {
    // With 2 LEDs, pin 1 is LED bit 1 and pin 3 is button bit 1.
    return is_led(pins, pin) ? pin : static_cast<uint32_t>(pin - pins.led_count);
}

error_t set_level(GpioDescriptor* descriptor, bool high) {
    FpgaioPins& pins = pins_of(descriptor);
    const uint8_t pin = descriptor->pin;
    MutexGuard guard(pins.mutex);
    // Flags start at zero, so an LED can't be driven until set_flags has given it
    // GPIO_FLAG_OUTPUT.
    if (!is_led(pins, pin) || (pins.flags[pin] & GPIO_FLAG_OUTPUT) == 0) return ERROR_INVALID_STATE;
    const uint32_t mask = 1u << bit_of(pins, pin);
    // The LEDs share one register, so the lock must span both read and write, or a simultaneous
    // change to another LED would be lost. With LED 0 lit, setting pin 1 high turns 0b01 into
    // 0b11.
    const uint32_t leds = mps2_fpgaio_read(pins.base, MPS2_FPGAIO_LED0);
    mps2_fpgaio_write(pins.base, MPS2_FPGAIO_LED0, high ? (leds | mask) : (leds & ~mask));
    return ERROR_NONE;
}

error_t get_level(GpioDescriptor* descriptor, bool* high) {
    FpgaioPins& pins = pins_of(descriptor);
    const uint8_t pin = descriptor->pin;
    // A single register read needs no lock. For an LED it gives back the bit last written there.
    const Mps2FpgaioRegister reg = is_led(pins, pin) ? MPS2_FPGAIO_LED0 : MPS2_FPGAIO_BUTTON;
    *high = ((mps2_fpgaio_read(pins.base, reg) >> bit_of(pins, pin)) & 1u) != 0;
    return ERROR_NONE;
}

error_t set_flags(GpioDescriptor* descriptor, uint16_t flags) {
    FpgaioPins& pins = pins_of(descriptor);
    const uint8_t pin = descriptor->pin;
    // A request with both directions is refused for either kind of pin.
    const uint16_t refused = is_led(pins, pin) ? GPIO_FLAG_INPUT : GPIO_FLAG_OUTPUT;
    if ((flags & refused) != 0) return ERROR_NOT_SUPPORTED;
    MutexGuard guard(pins.mutex);
    // Only recorded: no register changes, so an LED keeps its level.
    pins.flags[pin] = flags;
    return ERROR_NONE;
}

error_t get_flags(GpioDescriptor* descriptor, uint16_t* flags) {
    FpgaioPins& pins = pins_of(descriptor);
    MutexGuard guard(pins.mutex);
    *flags = pins.flags[descriptor->pin];
    return ERROR_NONE;
}

// The number is the bit within a register, so the first LED and the first button both give 0.
// `native_pin` must point to a uint32_t.
error_t get_native_pin_number(GpioDescriptor* descriptor, void* native_pin) {
    *static_cast<uint32_t*>(native_pin) = bit_of(pins_of(descriptor), descriptor->pin);
    return ERROR_NONE;
}

const GpioControllerApi FPGAIO_GPIO_API = {
    .set_level = set_level,
    .get_level = get_level,
    .set_flags = set_flags,
    .get_flags = get_flags,
    .get_native_pin_number = get_native_pin_number,
    .add_callback = nullptr,
    .remove_callback = nullptr,
    .enable_interrupt = nullptr,
    .disable_interrupt = nullptr,
};

void free_pins(FpgaioPins* pins) {
    // The handle is null when start_controller failed to create the mutex.
    if (pins->mutex.handle != nullptr) mutex_destruct(&pins->mutex);
    delete pins;
}

error_t start_controller(Device* device) {
    const auto* config = static_cast<const Mps2FpgaioGpioConfig*>(device->config);
    // Either count may be zero, but not both; the upper limits keep every pin inside `flags`.
    if (config == nullptr || config->led_count + config->button_count == 0 ||
        config->led_count > MPS2_FPGAIO_MAX_PINS || config->button_count > MPS2_FPGAIO_MAX_PINS) {
        return ERROR_INVALID_ARGUMENT;
    }
    auto* pins = new (std::nothrow) FpgaioPins {};
    if (pins == nullptr) return ERROR_OUT_OF_MEMORY;
    mutex_construct(&pins->mutex);
    if (pins->mutex.handle == nullptr) {
        free_pins(pins);
        return ERROR_OUT_OF_MEMORY;
    }
    pins->base = config->base;
    pins->led_count = config->led_count;
    pins->button_count = config->button_count;
    // `pins` becomes the context that pins_of reads back, so its fields are filled in first.
    const error_t result = gpio_controller_init_descriptors(device, pins->led_count + pins->button_count, pins);
    if (result != ERROR_NONE) {
        free_pins(pins);
        return result;
    }
    // Turns all LEDs off, after the last step that can fail, so a failed start leaves them
    // unchanged.
    mps2_fpgaio_write(pins->base, MPS2_FPGAIO_LED0, 0);
    return ERROR_NONE;
}

error_t stop_controller(Device* device) {
    auto* pins = static_cast<FpgaioPins*>(gpio_controller_get_controller_context(device));
    const error_t result = gpio_controller_deinit_descriptors(device);
    // The descriptors still refer to `pins` here, so it is freed only once they are gone.
    if (result != ERROR_NONE) return result;
    free_pins(pins);
    return ERROR_NONE;
}

const char* const COMPATIBLE[] = {"arm,mps2-fpgaio-gpio", nullptr};

} // namespace

extern "C" {

Driver mps2_fpgaio_gpio_driver = {
    .name = "mps2_fpgaio_gpio",
    .compatible = COMPATIBLE,
    .start_device = start_controller,
    .stop_device = stop_controller,
    .api = &FPGAIO_GPIO_API,
    .device_type = &GPIO_CONTROLLER_TYPE,
    .owner = &platform_mps2_an385_module,
    .internal = nullptr,
};

} // extern "C"
