/*
 * GPIO controllers: devices whose driver drives physical pins. Consumers do
 * not address a controller's pins directly: they acquire a descriptor for one
 * pin (nimbra/drivers/gpio_controller.h) and set and read the pin through it.
 * The public functions below take the descriptor, find the controller's
 * driver through its first field and pass the descriptor itself to the entry.
 * They take no kernel lock: the controller driver serialises its hardware.
 */
#ifndef NIMBRA_DEVICE_TYPES_GPIO_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_GPIO_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/device_type.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType GPIO_CONTROLLER_TYPE;

/* Who holds a pin. */
typedef int32_t GpioOwnerType;
enum {
    /* The pin is free; never a valid owner. */
    GPIO_OWNER_NONE = 0,
    /* The GPIO hog driver. */
    GPIO_OWNER_HOG = 1,
    /* A driver that drives the pin itself (backlights, RGB LEDs). */
    GPIO_OWNER_GPIO = 2
};

/*
 * GPIO flags, a 16-bit set. Only the direction bits are defined by the
 * kernel; every other bit is passed to the controller driver unchanged.
 */
enum {
    GPIO_FLAG_INPUT = 0x2,
    GPIO_FLAG_OUTPUT = 0x4
};

/*
 * One pin of a controller. The kernel creates one per pin and keeps the
 * ownership fields; the controller driver reads `pin` and
 * `controller_context` when it receives the descriptor.
 */
typedef struct GpioDescriptor {
    /* Always the first field: the forwarding functions find the driver through it. */
    Device* controller;
    /* The pin's index in the controller's table. */
    uint8_t pin;
    /* The flags requested at acquisition; later set_flags calls do not update it. */
    uint16_t flags;
    /* GPIO_OWNER_NONE while the pin is free. */
    GpioOwnerType owner_type;
    /* The context the controller driver gave gpio_controller_init_descriptors. */
    void* controller_context;
} GpioDescriptor;

/* Called by the controller driver for a pin event; `context` as registered. */
typedef void (*GpioCallback)(void* context);

typedef struct GpioControllerApi {
    error_t (*set_level)(GpioDescriptor* descriptor, bool high);
    error_t (*get_level)(GpioDescriptor* descriptor, bool* high);
    error_t (*set_flags)(GpioDescriptor* descriptor, uint16_t flags);
    error_t (*get_flags)(GpioDescriptor* descriptor, uint16_t* flags);
    error_t (*get_native_pin_number)(GpioDescriptor* descriptor, void* native_pin);
    /* The four entries below are optional (may be null). */
    error_t (*add_callback)(GpioDescriptor* descriptor, void* context, GpioCallback callback);
    error_t (*remove_callback)(GpioDescriptor* descriptor);
    error_t (*enable_interrupt)(GpioDescriptor* descriptor);
    error_t (*disable_interrupt)(GpioDescriptor* descriptor);
} GpioControllerApi;

/* Drives the pin high (true) or low; the driver's status. */
error_t gpio_descriptor_set_level(GpioDescriptor* descriptor, bool high);
/* Reads the pin's level into *high; the driver's status. */
error_t gpio_descriptor_get_level(GpioDescriptor* descriptor, bool* high);
/* Applies `flags` to the pin; the descriptor's own `flags` field is not changed. */
error_t gpio_descriptor_set_flags(GpioDescriptor* descriptor, uint16_t flags);
/* Reads the flags the controller currently applies into *flags. */
error_t gpio_descriptor_get_flags(GpioDescriptor* descriptor, uint16_t* flags);
/*
 * Stores the controller's own number for the pin at `native_pin`, which points
 * to a variable of the controller driver's pin-number type.
 */
error_t gpio_descriptor_get_native_pin_number(GpioDescriptor* descriptor, void* native_pin);
/* Registers `callback` for pin events. ERROR_NOT_SUPPORTED when the driver has no such entry. */
error_t gpio_descriptor_add_callback(GpioDescriptor* descriptor, void* context, GpioCallback callback);
/* ERROR_NOT_SUPPORTED when the driver has no such entry. */
error_t gpio_descriptor_remove_callback(GpioDescriptor* descriptor);
/* ERROR_NOT_SUPPORTED when the driver has no such entry. */
error_t gpio_descriptor_enable_interrupt(GpioDescriptor* descriptor);
/* ERROR_NOT_SUPPORTED when the driver has no such entry. */
error_t gpio_descriptor_disable_interrupt(GpioDescriptor* descriptor);

#ifdef __cplusplus
}
#endif

#endif
