/*
 * Drivers: static records that say which devices they serve (compatible
 * strings), which device type they implement and what to do when a device is
 * bound or unbound. Constructed drivers are kept in a process-wide registry in
 * the order they were added; the first compatible driver wins.
 */
#ifndef NIMBRA_DRIVER_H
#define NIMBRA_DRIVER_H

#include "nimbra/device_type.h"
#include "nimbra/error.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

struct Device;
struct Module;
struct DriverInternal;

typedef struct Driver {
    /* Used in log lines. */
    const char* name;
    /* Null-terminated list of the compatible strings this driver serves. */
    const char* const* compatible;
    /* Optional: runs when a device is bound; a non-zero status refuses the bind. */
    error_t (*start_device)(struct Device* device);
    /* Optional: runs when a device is unbound; a non-zero status refuses the unbind. */
    error_t (*stop_device)(struct Device* device);
    /* The table of functions of `device_type` that this driver implements. */
    const void* api;
    /* Null for a driver that implements no device type. */
    const DeviceType* device_type;
    /* Null makes the driver permanent: it can never be removed or destructed. */
    struct Module* owner;
    /* Kernel-private; null until driver_construct. */
    struct DriverInternal* internal;
} Driver;

/* Allocates the private state. ERROR_OUT_OF_MEMORY or ERROR_NONE. */
error_t driver_construct(Driver* driver);

/*
 * Frees the private state. ERROR_NOT_ALLOWED for a permanent driver;
 * ERROR_INVALID_STATE while devices are bound, or when not constructed or
 * already destructed.
 */
error_t driver_destruct(Driver* driver);

/* Appends the driver to the registry (no duplicate check). ERROR_NONE, or ERROR_OUT_OF_MEMORY when it cannot grow. */
error_t driver_add(Driver* driver);

/* Removes the first registry entry. ERROR_NOT_ALLOWED for a permanent driver, ERROR_NOT_FOUND when absent. */
error_t driver_remove(Driver* driver);

/* driver_construct, then driver_add; any failure is ERROR_RESOURCE, a failed add undoing the construct. */
error_t driver_construct_add(Driver* driver);

/* driver_remove, then driver_destruct; any failure is ERROR_RESOURCE, nothing undone. */
error_t driver_remove_destruct(Driver* driver);

/* True when `compatible` is one of the driver's strings (exact, case-sensitive). */
bool driver_is_compatible(Driver* driver, const char* compatible);

/* The first added driver that lists `compatible`, or null. */
Driver* driver_find_compatible(const char* compatible);

/*
 * Binds an added device: runs start_device and counts the binding.
 * ERROR_INVALID_STATE for a driver that is not constructed (or destructed) or
 * a device that is not added; a failing hook's status is returned unchanged
 * and nothing is counted. Called by device_start with no kernel lock held; the
 * count is safe for devices of one driver started from several tasks at once.
 */
error_t driver_bind(Driver* driver, struct Device* device);

/* The mirror of driver_bind, running stop_device. Called by device_stop. */
error_t driver_unbind(Driver* driver, struct Device* device);

const DeviceType* driver_get_device_type(Driver* driver);

#ifdef __cplusplus
}
#endif

#endif
