// Simulated GPIO controller: a pin table in memory under one lock, served
// through the kernel's descriptor table, whose context is the pin table.
#include "sim_gpio_controller.h"

#include "platform_posix_sim_module.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/drivers/gpio_controller.h"

#include <new>

namespace {

using nimbra::MutexGuard;

struct SimPin {
    bool level;
    uint16_t flags;
};

// Allocated once per started controller and reached in two ways: through a descriptor's context,
// or from the device by the sim_gpio functions. Both take `mutex` before touching a pin.
struct SimGpioPins {
    Mutex mutex;
    SimPin pins[SIM_GPIO_PIN_COUNT];
};

bool is_output(const SimPin& pin) {
    // Only the output bit is tested; other flags set beside it do not matter.
    return (pin.flags & GPIO_FLAG_OUTPUT) != 0;
}

// Descriptors carry the table that start_controller passed to gpio_controller_init_descriptors, so
// the cast relies on this driver having made them.
SimGpioPins& pins_of(GpioDescriptor* descriptor) {
    return *static_cast<SimGpioPins*>(descriptor->controller_context);
}

// The pin table of a started controller, or null.
SimGpioPins* pins_of(Device* controller) {
    if (!device_is_constructed(controller) || !device_is_ready(controller)) return nullptr;
    // Must come before the cast: the context of another GPIO driver is not a SimGpioPins.
    if (device_get_driver(controller) != &sim_gpio_driver) return nullptr;
    return static_cast<SimGpioPins*>(gpio_controller_get_controller_context(controller));
}

error_t set_level(GpioDescriptor* descriptor, bool high) {
    SimGpioPins& table = pins_of(descriptor);
    MutexGuard guard(table.mutex);
    SimPin& pin = table.pins[descriptor->pin];
    // Tested under the same lock as the write, so the pin cannot be turned into an input in
    // between. A refusal leaves the level as it was.
    if (!is_output(pin)) return ERROR_INVALID_STATE;
    pin.level = high;
    return ERROR_NONE;
}

// The direction is not looked at: an output reads back its driven level, an input the level
// applied from outside.
error_t get_level(GpioDescriptor* descriptor, bool* high) {
    SimGpioPins& table = pins_of(descriptor);
    MutexGuard guard(table.mutex);
    *high = table.pins[descriptor->pin].level;
    return ERROR_NONE;
}

error_t set_flags(GpioDescriptor* descriptor, uint16_t flags) {
    SimGpioPins& table = pins_of(descriptor);
    MutexGuard guard(table.mutex);
    // Replaces the whole flag set and leaves the level alone. A pin driven high and then made an
    // input still reads high until sim_gpio_set_input_level changes it.
    table.pins[descriptor->pin].flags = flags;
    return ERROR_NONE;
}

error_t get_flags(GpioDescriptor* descriptor, uint16_t* flags) {
    SimGpioPins& table = pins_of(descriptor);
    MutexGuard guard(table.mutex);
    *flags = table.pins[descriptor->pin].flags;
    return ERROR_NONE;
}

// The caller's storage must be a uint32_t. The pin table is not touched, so no lock is taken.
error_t get_native_pin_number(GpioDescriptor* descriptor, void* native_pin) {
    *static_cast<uint32_t*>(native_pin) = descriptor->pin;
    return ERROR_NONE;
}

const GpioControllerApi SIM_GPIO_API = {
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

// Serves both a failed start and a normal stop, hence the handle test: a mutex that was not
// created must not be destructed.
void free_pins(SimGpioPins* table) {
    if (table->mutex.handle != nullptr) mutex_destruct(&table->mutex);
    delete table;
}

error_t start_controller(Device* device) {
    auto* table = new (std::nothrow) SimGpioPins {};
    if (table == nullptr) return ERROR_OUT_OF_MEMORY;
    mutex_construct(&table->mutex);
    if (table->mutex.handle == nullptr) {
        free_pins(table);
        return ERROR_OUT_OF_MEMORY;
    }
    // From success on, the descriptors point at the table, so it has to live until they are
    // removed. On failure it still belongs to this function and is freed here.
    const error_t result = gpio_controller_init_descriptors(device, SIM_GPIO_PIN_COUNT, table);
    if (result != ERROR_NONE) free_pins(table);
    return result;
}

error_t stop_controller(Device* device) {
    // Fetched first, because the pointer is still needed once the descriptors that lead to it are
    // gone.
    auto* table = static_cast<SimGpioPins*>(gpio_controller_get_controller_context(device));
    const error_t result = gpio_controller_deinit_descriptors(device);
    // With a pin still acquired the table is kept, so its descriptors go on working and the stop
    // can be tried again later.
    if (result != ERROR_NONE) return result;
    free_pins(table);
    return ERROR_NONE;
}

const char* const COMPATIBLE[] = {"posix,sim-gpio", nullptr};

} // namespace

extern "C" {

Driver sim_gpio_driver = {
    .name = "sim_gpio",
    .compatible = COMPATIBLE,
    .start_device = start_controller,
    .stop_device = stop_controller,
    .api = &SIM_GPIO_API,
    .device_type = &GPIO_CONTROLLER_TYPE,
    .owner = &platform_posix_sim_module,
    .internal = nullptr,
};

error_t sim_gpio_get_level(Device* controller, uint8_t pin, bool* high) {
    SimGpioPins* table = pins_of(controller);
    if (table == nullptr) return ERROR_INVALID_STATE;
    // No descriptor vouches for the index here, so it is checked against the table: 31 is the last
    // pin, 32 is refused.
    if (pin >= SIM_GPIO_PIN_COUNT || high == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(table->mutex);
    *high = table->pins[pin].level;
    return ERROR_NONE;
}

error_t sim_gpio_get_flags(Device* controller, uint8_t pin, uint16_t* flags) {
    SimGpioPins* table = pins_of(controller);
    if (table == nullptr) return ERROR_INVALID_STATE;
    if (pin >= SIM_GPIO_PIN_COUNT || flags == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(table->mutex);
    *flags = table->pins[pin].flags;
    return ERROR_NONE;
}

error_t sim_gpio_set_input_level(Device* controller, uint8_t pin, bool high) {
    SimGpioPins* table = pins_of(controller);
    if (table == nullptr) return ERROR_INVALID_STATE;
    if (pin >= SIM_GPIO_PIN_COUNT) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(table->mutex);
    // The counterpart of the test in set_level: each pin has one side that may drive it, chosen by
    // its output flag. Checking under the lock keeps that choice fixed until the level is stored.
    if (is_output(table->pins[pin])) return ERROR_INVALID_STATE;
    table->pins[pin].level = high;
    return ERROR_NONE;
}

} // extern "C"
