// GPIO controllers: the type object and the forwarding functions. Each
// function finds the driver through the controller in the descriptor's first
// field and passes the descriptor itself on.
#include "nimbra/device_types/gpio_controller.h"

#include "device_types/device_api.h"

namespace {

// The table of the controller in the descriptor's first field, for `function`.
const GpioControllerApi* controller_api(const GpioDescriptor* descriptor, const char* function) {
    return nimbra::device_api<GpioControllerApi>(descriptor->controller, GPIO_CONTROLLER_TYPE, function);
}

// The entry that `function` calls unconditionally, from the same table.
template <typename Entry>
Entry controller_entry(const GpioDescriptor* descriptor, Entry GpioControllerApi::*entry, const char* function) {
    return nimbra::device_entry(descriptor->controller, entry, GPIO_CONTROLLER_TYPE, function);
}

} // namespace

extern "C" {

const DeviceType GPIO_CONTROLLER_TYPE = {"gpio-controller"};

error_t gpio_descriptor_set_level(GpioDescriptor* descriptor, bool high) {
    return controller_entry(descriptor, &GpioControllerApi::set_level, __func__)(descriptor, high);
}

error_t gpio_descriptor_get_level(GpioDescriptor* descriptor, bool* high) {
    return controller_entry(descriptor, &GpioControllerApi::get_level, __func__)(descriptor, high);
}

error_t gpio_descriptor_set_flags(GpioDescriptor* descriptor, uint16_t flags) {
    return controller_entry(descriptor, &GpioControllerApi::set_flags, __func__)(descriptor, flags);
}

error_t gpio_descriptor_get_flags(GpioDescriptor* descriptor, uint16_t* flags) {
    return controller_entry(descriptor, &GpioControllerApi::get_flags, __func__)(descriptor, flags);
}

error_t gpio_descriptor_get_native_pin_number(GpioDescriptor* descriptor, void* native_pin) {
    return controller_entry(descriptor, &GpioControllerApi::get_native_pin_number, __func__)(descriptor, native_pin);
}

error_t gpio_descriptor_add_callback(GpioDescriptor* descriptor, void* context, GpioCallback callback) {
    const GpioControllerApi* api = controller_api(descriptor, __func__);
    if (api->add_callback == nullptr) return ERROR_NOT_SUPPORTED;
    return api->add_callback(descriptor, context, callback);
}

error_t gpio_descriptor_remove_callback(GpioDescriptor* descriptor) {
    const GpioControllerApi* api = controller_api(descriptor, __func__);
    if (api->remove_callback == nullptr) return ERROR_NOT_SUPPORTED;
    return api->remove_callback(descriptor);
}

error_t gpio_descriptor_enable_interrupt(GpioDescriptor* descriptor) {
    const GpioControllerApi* api = controller_api(descriptor, __func__);
    if (api->enable_interrupt == nullptr) return ERROR_NOT_SUPPORTED;
    return api->enable_interrupt(descriptor);
}

error_t gpio_descriptor_disable_interrupt(GpioDescriptor* descriptor) {
    const GpioControllerApi* api = controller_api(descriptor, __func__);
    if (api->disable_interrupt == nullptr) return ERROR_NOT_SUPPORTED;
    return api->disable_interrupt(descriptor);
}

} // extern "C"
