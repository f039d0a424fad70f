/*
 * Device listeners hear about every device that has started or stopped.
 * Listeners are called from a copy of the list, on the task that started or
 * stopped the device, with no kernel lock held: a listener may add or remove
 * listeners and start or stop devices (which notifies again, nested). One
 * removed during a notification still receives it; one added does not.
 * The functions take the list's lock: call them from tasks only.
 */
#ifndef NIMBRA_DEVICE_LISTENER_H
#define NIMBRA_DEVICE_LISTENER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct Device;

typedef enum DeviceEvent {
    DEVICE_EVENT_STARTED = 0,
    DEVICE_EVENT_STOPPED = 1
} DeviceEvent;

typedef void (*DeviceEventCallback)(struct Device* device, DeviceEvent event, void* context);

/*
 * Appends a listener. No duplicate check: adding twice means hearing twice.
 * Out of memory for the list ends the process through the fatal check.
 */
void device_listener_add(DeviceEventCallback callback, void* context);

/* Removes the oldest listener with this callback (the context is not compared). */
void device_listener_remove(DeviceEventCallback callback);

/*
 * Calls every listener, in the order they were added, from a copy of the
 * list. When the copy cannot be allocated no listener is called and an error
 * line is logged under "device_listener".
 */
void device_listener_notify(struct Device* device, DeviceEvent event);

#ifdef __cplusplus
}
#endif

#endif
