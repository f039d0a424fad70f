/*
 * Implements pin operations on plain memory. Starting the controller hands its FakeGpioState to
 * the descriptors as their context; each later call gets a descriptor, finds the state through
 * that context and the pin through the descriptor's index. The pin functions therefore work only
 * on descriptors of a started controller.
 */
#include "fake_gpio_controller.h"

#include "nimbra/device_types/gpio_controller.h"

namespace nimbra::test {

namespace {

FakeGpioState& state_of(GpioDescriptor* descriptor) {
    return *static_cast<FakeGpioState*>(descriptor->controller_context);
}

FakePin& pin_of(GpioDescriptor* descriptor) {
    // at() throws for an index beyond the configured pins instead of touching memory outside the
    // vector.
    return state_of(descriptor).pins.at(descriptor->pin);
}

error_t set_level(GpioDescriptor* descriptor, bool high) {
    FakeGpioState& state = state_of(descriptor);
    // The attempt is counted even when it is refused, while the pin keeps its old level.
    state.set_level_calls++;
    if (state.set_level_result != ERROR_NONE) return state.set_level_result;
    pin_of(descriptor).level = high;
    return ERROR_NONE;
}

error_t get_level(GpioDescriptor* descriptor, bool* high) {
    // On failure the caller's variable is left as it was.
    if (state_of(descriptor).get_level_result != ERROR_NONE) return state_of(descriptor).get_level_result;
    *high = pin_of(descriptor).level;
    return ERROR_NONE;
}

error_t set_flags(GpioDescriptor* descriptor, uint16_t flags) {
    FakeGpioState& state = state_of(descriptor);
    // As with levels, a refused call counts but changes no flags.
    state.set_flags_calls++;
    if (state.set_flags_result != ERROR_NONE) return state.set_flags_result;
    pin_of(descriptor).flags = flags;
    return ERROR_NONE;
}

error_t get_flags(GpioDescriptor* descriptor, uint16_t* flags) {
    if (state_of(descriptor).get_flags_result != ERROR_NONE) return state_of(descriptor).get_flags_result;
    *flags = pin_of(descriptor).flags;
    return ERROR_NONE;
}

// The fake's native numbers are the pin index plus 100, as an int32.
error_t get_native_pin_number(GpioDescriptor* descriptor, void* native_pin) {
    *static_cast<int32_t*>(native_pin) = descriptor->pin + 100;
    return ERROR_NONE;
}

const GpioControllerApi FAKE_GPIO_API = {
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

error_t start_controller(Device* device) {
    auto* state = static_cast<FakeGpioState*>(const_cast<void*>(device->config));
    // The descriptors keep a pointer to the state, so it must outlive the started device.
    // DeviceWith ensures this: its destructor brings the device down before the members are
    // destroyed.
    return gpio_controller_init_descriptors(device, state->pin_count, state);
}

error_t stop_controller(Device* device) {
    return gpio_controller_deinit_descriptors(device);
}

const char* const COMPATIBLE[] = {FAKE_GPIO_CONTROLLER_COMPATIBLE, nullptr};

} // namespace

Driver fake_gpio_controller_driver = {
    .name = "fake_gpio_controller",
    .compatible = COMPATIBLE,
    .start_device = start_controller,
    .stop_device = stop_controller,
    .api = &FAKE_GPIO_API,
    .device_type = &GPIO_CONTROLLER_TYPE,
    .owner = &fake_devices_module,
    .internal = nullptr,
};

// `pin_count` sizes the descriptor table at start and `pins` holds the values, so both must agree:
// a count of 4 shrinks the default eight pins to indices 0 to 3.
FakeGpioController::FakeGpioController(const char* name, uint32_t pin_count) : DeviceWith(name) {
    config.pin_count = pin_count;
    config.pins.resize(pin_count);
}

} // namespace nimbra::test
