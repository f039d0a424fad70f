/*
 * USB host HID: reports of an attached HID device delivered to subscribers.
 * A subscriber is a caller-owned record that stays valid (and unchanged)
 * until it is unsubscribed; it identifies the subscription. The public
 * functions forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_USB_HOST_HID_H
#define NIMBRA_DEVICE_TYPES_USB_HOST_HID_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType USB_HOST_HID_TYPE;

typedef void (*UsbHostHidReportCallback)(Device* device, void* context, const uint8_t* report, size_t length);

typedef struct UsbHostHidSubscriber {
    UsbHostHidReportCallback callback;
    /* Handed back to the callback unchanged. */
    void* context;
} UsbHostHidSubscriber;

typedef struct UsbHostHidApi {
    bool (*is_connected)(Device* device);
    error_t (*subscribe)(Device* device, UsbHostHidSubscriber* subscriber);
    void (*unsubscribe)(Device* device, UsbHostHidSubscriber* subscriber);
} UsbHostHidApi;

bool usb_host_hid_is_connected(Device* device);
error_t usb_host_hid_subscribe(Device* device, UsbHostHidSubscriber* subscriber);
void usb_host_hid_unsubscribe(Device* device, UsbHostHidSubscriber* subscriber);

#ifdef __cplusplus
}
#endif

#endif
