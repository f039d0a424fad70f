/*
 * Board start-up. kernel_init starts the kernel's own module ("kernel",
 * which adds the kernel's generic drivers), then the board's modules, then
 * constructs, adds and starts the devices of the board's list, parents first.
 * It runs once, on one task, at board start-up.
 */
#ifndef NIMBRA_KERNEL_INIT_H
#define NIMBRA_KERNEL_INIT_H

#include "nimbra/device.h"
#include "nimbra/error.h"
#include "nimbra/module.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What kernel_init does with a device of the list. */
typedef int32_t DtsDeviceStatus;
enum {
    /* Construct, add and start. */
    DTS_DEVICE_STATUS_OKAY = 0,
    /* Construct and add; leave stopped. */
    DTS_DEVICE_STATUS_DISABLED = 1
};

/* One entry of a board's device list; the entry with a null `device` ends it. */
typedef struct DtsDevice {
    Device* device;
    /* Finds the device's driver. */
    const char* compatible;
    DtsDeviceStatus status;
} DtsDevice;

/*
 * The kernel's module, "kernel": its start adds the root, battery-sense,
 * GPIO hog, backlight and RGB LED drivers (once: they stay registered for the
 * life of the process, and a later start adds nothing again); its stop does
 * nothing. It exports KERNEL_SYMBOLS.
 */
extern Module root_module;

/* The kernel's export table, ended by an entry with a null name. */
extern const ModuleSymbol KERNEL_SYMBOLS[];

/*
 * Starts the kernel module, then each of `modules` (null-terminated, in
 * order), then handles each entry of `devices` in order. Neither list may be
 * null; both may be empty. ERROR_NONE when everything came up; ERROR_RESOURCE
 * at the first failure, after an error line under "kernel" (what came up
 * before stays up). A device list with a device listed twice, a loop of
 * parents, or a parent that neither comes before its child nor is already
 * added is refused before any of its devices is constructed, with a line that
 * names the devices. A device status other than the two above is a fatal check.
 */
error_t kernel_init(Module* const* modules, const DtsDevice* devices);

#ifdef __cplusplus
}
#endif

#endif
