/*
 * Devices: named records with a configuration for their driver and an
 * optional parent. Lifecycle: construct -> add -> start and back through
 * stop -> remove -> destruct, with references, a per-device recursive lock
 * and parent/child links. Added devices are kept in a process-wide registry
 * in the order they were added.
 *
 * Lock order: the registry's mutex before a device's own lock. No kernel lock
 * is held while driver hooks or device listeners run.
 */
#ifndef NIMBRA_DEVICE_H
#define NIMBRA_DEVICE_H

#include "nimbra/device_type.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct Driver;
struct DeviceInternal;

typedef struct Device {
    /* Reserved; not read by the kernel. Creators leave it zero. */
    void* reserved0;
    /* Used in log lines and by device_get_by_name. */
    const char* name;
    /* The driver's configuration record; the device core never reads it. */
    const void* config;
    /* Null for a top-level device. Set before device_add. */
    struct Device* parent;
    /* Reserved; not read by the kernel. Creators leave it zero. */
    void* reserved1;
    /* Kernel-private; null while the device is not constructed. */
    struct DeviceInternal* internal;
} Device;

/* Walk visitor: return true to go on, false to stop. */
typedef bool (*DeviceVisitor)(Device* device, void* context);

/*
 * Lifecycle. Add, remove, start, stop and destruct return ERROR_INVALID_STATE
 * on a device that is not constructed; the other operations need a
 * constructed device unless said otherwise.
 */

/*
 * Allocates the private state and the device lock. ERROR_OUT_OF_MEMORY or
 * ERROR_NONE; ERROR_INVALID_STATE, with nothing changed, when already constructed.
 */
error_t device_construct(Device* device);
/* ERROR_RESOURCE_BUSY while referenced; ERROR_INVALID_STATE while added, started or with children. */
error_t device_destruct(Device* device);
/*
 * Adds to the registry (and to the parent's children). ERROR_INVALID_STATE if
 * added or started; ERROR_OUT_OF_MEMORY, with nothing added, when a list cannot grow.
 */
error_t device_add(Device* device);
/* ERROR_INVALID_STATE if started or not added; ERROR_NOT_FOUND if the registry lacks it. */
error_t device_remove(Device* device);
/*
 * Binds the driver and notifies listeners. ERROR_INVALID_STATE when not added
 * or without a driver; ERROR_NONE when already started; ERROR_RESOURCE_BUSY
 * while another task starts it; ERROR_RESOURCE when the driver refuses.
 */
error_t device_start(Device* device);
/*
 * Unbinds the driver and notifies listeners. ERROR_RESOURCE_BUSY while
 * stopping, or when the driver answers busy (something of the device is still
 * in use: ask again later); ERROR_RESOURCE when the driver refuses otherwise.
 * A refused stop leaves the device started.
 */
error_t device_stop(Device* device);
/* Finds the driver for `compatible`, constructs, sets the driver and adds. ERROR_RESOURCE without a driver. */
error_t device_construct_add(Device* device, const char* compatible);
/* device_construct_add, then device_start; a failed start undoes both. */
error_t device_construct_add_start(Device* device, const char* compatible);

/* Relations and accessors. */

/*
 * Sets the parent; call it before device_add, which records the device under
 * its parent (the parent must be added by then: otherwise a fatal check).
 * The device must be constructed; a started device aborts the process through
 * the standard assertion.
 */
void device_set_parent(Device* device, Device* parent);
Device* device_get_parent(Device* device);
void device_set_driver(Device* device, struct Driver* driver);
struct Driver* device_get_driver(Device* device);
void device_set_driver_data(Device* device, void* driver_data);
void* device_get_driver_data(Device* device);
/* Works on any record. */
bool device_is_constructed(Device* device);
bool device_is_added(Device* device);
/* True while started. */
bool device_is_ready(Device* device);
/* False without a driver; otherwise whether the driver lists `compatible`. */
bool device_is_compatible(Device* device, const char* compatible);
/* The driver's device type, or null without a driver. */
const DeviceType* device_get_type(Device* device);

/* The device's recursive lock, for sequences of the caller's own. */
void device_lock(Device* device);
bool device_try_lock(Device* device, TickType_t timeout);
void device_unlock(Device* device);

/* References keep a device from being destructed. ERROR_INVALID_STATE when not constructed. */
error_t device_get(Device* device);
/* Releases a reference; releasing one that was not taken is a fatal check. */
void device_put(Device* device);

/*
 * Queries over the registry, in the order devices were added. The walks hold
 * the registry mutex while the visitor runs: a visitor must not add, remove or
 * query devices. Lookups return ERROR_NOT_FOUND (leaving *out unchanged) or
 * store the device with a reference taken, which the caller gives back with
 * device_put.
 */
void device_for_each(void* context, DeviceVisitor visitor);
void device_for_each_of_type(const DeviceType* type, void* context, DeviceVisitor visitor);
/* Walks the device's children; takes no lock. */
void device_for_each_child(Device* device, void* context, DeviceVisitor visitor);
size_t device_get_child_count(Device* device);
bool device_exists_of_type(const DeviceType* type);
bool device_has_active_by_type(const DeviceType* type);
/* Exact, case-sensitive name; devices without a name and a null `name` match nothing. */
error_t device_get_by_name(const char* name, Device** out);
error_t device_get_first_by_type(const DeviceType* type, Device** out);
error_t device_get_first_active_by_type(const DeviceType* type, Device** out);
error_t device_get_first_by_compatible(const char* compatible, Device** out);

#ifdef __cplusplus
}
#endif

#endif
