// GPIO controllers: the type object and the forwarding functions. Each
// function finds the driver through the controller in the descriptor's first
// field and passes the descriptor itself on.
#include "nimbra/device_types/gpio_controller.h"

#include "device_types/device_api.h"

using nimbra::device_api;

namespace {

// Fetches the driver table through the descriptor's controller, which lets callers work with a
// pin's descriptor alone. Level, flag and native pin calls go straight through, so each controller
// driver must provide those entries. The callback and interrupt entries are optional, and a null
// one turns into ERROR_NOT_SUPPORTED. The descriptor and its controller pointer must both be
// valid, since they are dereferenced before anything else happens.
const GpioControllerApi* controller_api(const GpioDescriptor* descriptor) {
    return device_api<GpioControllerApi>(descriptor->controller);
}

} // namespace

extern "C" {

const DeviceType GPIO_CONTROLLER_TYPE = {"gpio-controller"};

error_t gpio_descriptor_set_level(GpioDescriptor* descriptor, bool high) {
    return controller_api(descriptor)->set_level(descriptor, high);
}

error_t gpio_descriptor_get_level(GpioDescriptor* descriptor, bool* high) {
    return controller_api(descriptor)->get_level(descriptor, high);
}

error_t gpio_descriptor_set_flags(GpioDescriptor* descriptor, uint16_t flags) {
    return controller_api(descriptor)->set_flags(descriptor, flags);
}

error_t gpio_descriptor_get_flags(GpioDescriptor* descriptor, uint16_t* flags) {
    return controller_api(descriptor)->get_flags(descriptor, flags);
}

// The output is untyped and no size is passed, so the caller must provide storage of the type that
// this controller's driver writes.
error_t gpio_descriptor_get_native_pin_number(GpioDescriptor* descriptor, void* native_pin) {
    return controller_api(descriptor)->get_native_pin_number(descriptor, native_pin);
}

// The context is forwarded with the callback and not stored here.
error_t gpio_descriptor_add_callback(GpioDescriptor* descriptor, void* context, GpioCallback callback) {
    const GpioControllerApi* api = controller_api(descriptor);
    if (api->add_callback == nullptr) return ERROR_NOT_SUPPORTED;
    return api->add_callback(descriptor, context, callback);
}

error_t gpio_descriptor_remove_callback(GpioDescriptor* descriptor) {
    const GpioControllerApi* api = controller_api(descriptor);
    if (api->remove_callback == nullptr) return ERROR_NOT_SUPPORTED;
    return api->remove_callback(descriptor);
}

// Tested on its own, not together with the callback entries, so success in adding a callback does
// not prove that interrupts can be enabled.
error_t gpio_descriptor_enable_interrupt(GpioDescriptor* descriptor) {
    const GpioControllerApi* api = controller_api(descriptor);
    if (api->enable_interrupt == nullptr) return ERROR_NOT_SUPPORTED;
    return api->enable_interrupt(descriptor);
}

error_t gpio_descriptor_disable_interrupt(GpioDescriptor* descriptor) {
    const GpioControllerApi* api = controller_api(descriptor);
    if (api->disable_interrupt == nullptr) return ERROR_NOT_SUPPORTED;
    return api->disable_interrupt(descriptor);
}

} // extern "C"
