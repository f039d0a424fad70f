/*
 * GPIO descriptors: the kernel's per-controller table of pins with their
 * owners, so that one pin is held by at most one owner at a time.
 *
 * A controller driver creates the table in its start hook
 * (gpio_controller_init_descriptors) and destroys it in its stop hook; the
 * table is the controller device's driver data. Consumers acquire a pin's
 * descriptor, use it with the functions of nimbra/device_types/gpio_controller.h
 * and release it. Descriptor pointers are valid only while the table exists.
 *
 * Each table has a plain mutex guarding the ownership fields and the pin
 * count. It is never held while the controller driver is called.
 */
#ifndef NIMBRA_DRIVERS_GPIO_CONTROLLER_H
#define NIMBRA_DRIVERS_GPIO_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* How driver configurations name a pin. */
typedef struct GpioPinSpec {
    Device* controller;
    uint8_t pin;
    /* Flags for the controller; drivers OR their direction bit into them. */
    uint16_t flags;
} GpioPinSpec;

/* Controller side: called by a GPIO controller driver. */

/*
 * Creates the table of `pin_count` free descriptors, each carrying `context`,
 * and stores it as the controller's driver data. ERROR_OUT_OF_MEMORY (nothing
 * left allocated, driver data untouched) or ERROR_NONE. Only the first 256
 * pins can be acquired, since pin indices are 8-bit.
 */
error_t gpio_controller_init_descriptors(Device* controller, uint32_t pin_count, void* context);

/*
 * Destroys the table and sets the driver data to null. ERROR_RESOURCE_BUSY
 * (logged, table kept) while any pin is still acquired: consumers must
 * release their descriptors before the controller stops. ERROR_NONE also
 * when there is no table.
 */
error_t gpio_controller_deinit_descriptors(Device* controller);

/* Stores the table's pin count; ERROR_NONE. The table must exist. */
error_t gpio_controller_get_pin_count(Device* controller, uint32_t* pin_count);

/* The context given to gpio_controller_init_descriptors. The table must exist. */
void* gpio_controller_get_controller_context(Device* controller);

/* Consumer side. */

/*
 * Claims `pin` for `owner` and applies `flags` through the controller; the
 * claim is undone when the flags cannot be applied. Returns the descriptor,
 * or null (logged) when the controller has no table, the pin is out of range
 * or in use, or the flags are refused. `owner` GPIO_OWNER_NONE is a fatal
 * check. May block on the table's mutex.
 */
GpioDescriptor* gpio_descriptor_acquire(Device* controller, uint8_t pin, uint16_t flags, GpioOwnerType owner);

/* gpio_descriptor_acquire with the controller, pin and flags that `spec` names. */
GpioDescriptor* gpio_descriptor_acquire_pin_spec(const GpioPinSpec* spec, GpioOwnerType owner);

/* Frees the pin; its flags and electrical state stay as they are. ERROR_NONE. */
error_t gpio_descriptor_release(GpioDescriptor* descriptor);

/* Stores the descriptor's index in its controller's table; ERROR_NONE. */
error_t gpio_descriptor_get_pin_number(GpioDescriptor* descriptor, uint8_t* pin);

/* Stores the current owner, read without the lock; ERROR_NONE. */
error_t gpio_descriptor_get_owner_type(GpioDescriptor* descriptor, GpioOwnerType* owner);

/*
 * Reads the pin's current flags from the controller and stores in *has_flags
 * whether every bit of `flags` is set (0 is always set). The controller's
 * status when reading fails (*has_flags untouched), else ERROR_NONE.
 */
error_t gpio_descriptor_has_flags(GpioDescriptor* descriptor, uint16_t flags, bool* has_flags);

#ifdef __cplusplus
}
#endif

#endif
