// USB host HID: the type object and the forwarding functions.
#include "nimbra/device_types/usb_host_hid.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes connection queries and subscriptions to the UsbHostHidApi table of the device; no
// subscriber list is kept here.
const DeviceType USB_HOST_HID_TYPE = {"usb-host-hid"};

bool usb_host_hid_is_connected(Device* device) {
    return device_api<UsbHostHidApi>(device)->is_connected(device);
}

// The pointer itself is handed on, with no copy made here.
error_t usb_host_hid_subscribe(Device* device, UsbHostHidSubscriber* subscriber) {
    return device_api<UsbHostHidApi>(device)->subscribe(device, subscriber);
}

// Returns nothing, so the caller gets no sign of whether the subscriber was registered.
void usb_host_hid_unsubscribe(Device* device, UsbHostHidSubscriber* subscriber) {
    device_api<UsbHostHidApi>(device)->unsubscribe(device, subscriber);
}

} // extern "C"
