// GPIO descriptors: the per-controller table of pins and their owners, and
// acquisition and release of single pins.
#include "drivers/gpio_controller_data.h"

#include "nimbra/drivers/gpio_controller.h"
#include "nimbra/log.h"

#include <new>

#include "nimbra/check.h"

namespace {

const char* TAG = "gpio";

using nimbra::MutexGuard;

// The result is null once deinit has cleared the driver data. Acquire and deinit test for that;
// the pin count and context getters use the pointer directly, so they need a controller whose
// table is in place.
GpioControllerData* controller_data(Device* controller) {
    return static_cast<GpioControllerData*>(device_get_driver_data(controller));
}

// Every descriptor keeps a pointer to its own table's controller, so the
// table is found again from the descriptor.
GpioControllerData* descriptor_data(const GpioDescriptor* descriptor) {
    return controller_data(descriptor->controller);
}

// The caller holds the table's lock, because owner_type may change under another task otherwise.
// An empty table has no acquired pin.
bool has_acquired_pin(const GpioControllerData& data) {
    for (uint32_t i = 0; i < data.pin_count; i++) {
        if (data.descriptors[i].owner_type != GPIO_OWNER_NONE) return true;
    }
    return false;
}

} // namespace

// The descriptor table is still null after construction; init allocates it separately. A mutex
// that could not be created shows as a null handle, which the caller has to test.
GpioControllerData::GpioControllerData(uint32_t pin_count, void* controller_context)
    : pin_count(pin_count), controller_context(controller_context) {
    mutex_construct(&mutex);
}

// Works for a half-built record too, which both failure paths of init rely on: deleting a null
// table does nothing, and a mutex without a handle is skipped.
GpioControllerData::~GpioControllerData() {
    delete[] descriptors;
    if (mutex.handle != nullptr) mutex_destruct(&mutex);
}

extern "C" {

// Builds the whole record first and attaches it to the controller as the last step, so a failure
// frees what was made and leaves the driver data as it was.
error_t gpio_controller_init_descriptors(Device* controller, uint32_t pin_count, void* context) {
    auto* data = new (std::nothrow) GpioControllerData(pin_count, context);
    if (data == nullptr) return ERROR_OUT_OF_MEMORY;
    // The RTOS heap can be exhausted too; a table without its lock is useless.
    if (data->mutex.handle == nullptr) {
        delete data;
        return ERROR_OUT_OF_MEMORY;
    }
    data->descriptors = new (std::nothrow) GpioDescriptor[pin_count] {};
    if (data->descriptors == nullptr) {
        delete data;
        return ERROR_OUT_OF_MEMORY;
    }
    for (uint32_t i = 0; i < pin_count; i++) {
        GpioDescriptor& descriptor = data->descriptors[i];
        descriptor.controller = controller;
        // The table index is the pin number, which acquire relies on when it indexes by pin. The
        // field holds 0 to 255, so numbers are distinct for tables of up to 256 pins.
        descriptor.pin = static_cast<uint8_t>(i);
        descriptor.flags = 0;
        descriptor.owner_type = GPIO_OWNER_NONE;
        descriptor.controller_context = context;
    }
    device_set_driver_data(controller, data);
    return ERROR_NONE;
}

// Without a table there is nothing to undo, so a repeated call succeeds. While a pin has an owner
// the call fails and the table stays usable.
error_t gpio_controller_deinit_descriptors(Device* controller) {
    GpioControllerData* data = controller_data(controller);
    if (data == nullptr) return ERROR_NONE;
    {
        // A consumer that still holds a descriptor would read freed memory.
        MutexGuard guard(data->mutex);
        if (has_acquired_pin(*data)) {
            log_generic(LOG_LEVEL_ERROR, TAG, "%s: pins still acquired, descriptors kept", controller->name);
            return ERROR_RESOURCE_BUSY;
        }
    }
    // The guard's block has ended by here: the mutex is part of the record, so it must be unlocked
    // before the delete destroys it.
    device_set_driver_data(controller, nullptr);
    delete data;
    return ERROR_NONE;
}

error_t gpio_controller_get_pin_count(Device* controller, uint32_t* pin_count) {
    GpioControllerData* data = controller_data(controller);
    MutexGuard guard(data->mutex);
    *pin_count = data->pin_count;
    return ERROR_NONE;
}

// Read without the lock, unlike the pin count: the code here sets the context in the constructor
// and leaves it alone afterwards.
void* gpio_controller_get_controller_context(Device* controller) {
    return controller_data(controller)->controller_context;
}

// Claims the pin under the lock, then has the controller apply the flags with the lock released.
// Null means failure, with the reason logged, and a failed call leaves the pin's ownership as it
// found it.
GpioDescriptor* gpio_descriptor_acquire(Device* controller, uint8_t pin, uint16_t flags, GpioOwnerType owner) {
    // Handing out a pin with this owner would leave it marked as free, so a second caller could
    // acquire it as well.
    check(owner != GPIO_OWNER_NONE);
    GpioControllerData* data = controller_data(controller);
    // A controller that is not started (a disabled board entry, say) has no table.
    if (data == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "%s: no GPIO descriptors (controller not started)", controller->name);
        return nullptr;
    }
    GpioDescriptor* descriptor = nullptr;
    {
        MutexGuard guard(data->mutex);
        // Valid pins run from 0 to pin_count - 1: with 40 pins, 39 passes and 40 is refused.
        if (pin >= data->pin_count) {
            log_generic(LOG_LEVEL_ERROR, TAG, "%s: pin %lu is out of range (> %lu)", controller->name,
                        static_cast<unsigned long>(pin), static_cast<unsigned long>(data->pin_count));
            return nullptr;
        }
        descriptor = &data->descriptors[pin];
        if (descriptor->owner_type != GPIO_OWNER_NONE) {
            log_generic(LOG_LEVEL_ERROR, TAG, "%s: pin %lu is in use", controller->name,
                        static_cast<unsigned long>(pin));
            return nullptr;
        }
        // Claimed before it is configured: a second acquirer sees the pin in
        // use while the controller applies the flags.
        descriptor->owner_type = owner;
        descriptor->flags = flags;
    }
    if (gpio_descriptor_set_flags(descriptor, flags) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "%s: pin %d failed to set flags to %08lx", controller->name, pin,
                    static_cast<unsigned long>(flags));
        // The first guard is gone, so the lock is taken again for the rollback. Clearing the owner
        // lets a later call acquire the pin.
        MutexGuard guard(data->mutex);
        descriptor->owner_type = GPIO_OWNER_NONE;
        descriptor->flags = 0;
        return nullptr;
    }
    return descriptor;
}

GpioDescriptor* gpio_descriptor_acquire_pin_spec(const GpioPinSpec* spec, GpioOwnerType owner) {
    return gpio_descriptor_acquire(spec->controller, spec->pin, spec->flags, owner);
}

// Only the ownership ends here: the flags field and the pin's configuration stay until the next
// acquire sets new flags. The caller must drop its pointer, since the same descriptor goes to the
// next owner.
error_t gpio_descriptor_release(GpioDescriptor* descriptor) {
    MutexGuard guard(descriptor_data(descriptor)->mutex);
    descriptor->owner_type = GPIO_OWNER_NONE;
    return ERROR_NONE;
}

error_t gpio_descriptor_get_pin_number(GpioDescriptor* descriptor, uint8_t* pin) {
    *pin = descriptor->pin;
    return ERROR_NONE;
}

error_t gpio_descriptor_get_owner_type(GpioDescriptor* descriptor, GpioOwnerType* owner) {
    *owner = descriptor->owner_type;
    return ERROR_NONE;
}

// True only when all the requested bits are set: asking for binary 110 against a current 010 gives
// false, and asking for 0 gives true. If the flags cannot be read, the output is left unwritten.
error_t gpio_descriptor_has_flags(GpioDescriptor* descriptor, uint16_t flags, bool* has_flags) {
    uint16_t current = 0;
    const error_t result = gpio_descriptor_get_flags(descriptor, &current);
    if (result != ERROR_NONE) return result;
    *has_flags = (current & flags) == flags;
    return ERROR_NONE;
}

} // extern "C"
