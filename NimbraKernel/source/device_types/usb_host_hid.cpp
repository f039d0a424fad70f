// USB host HID: the type object and the forwarding functions.
#include "nimbra/device_types/usb_host_hid.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Public entry points for USB host HID devices, forwarded through device_entry to the driver's
// UsbHostHidApi. Subscribers are passed on as plain pointers, with no copy or list kept here.
const DeviceType USB_HOST_HID_TYPE = {"usb-host-hid"};

bool usb_host_hid_is_connected(Device* device) {
    return device_entry(device, &UsbHostHidApi::is_connected, USB_HOST_HID_TYPE, __func__)(device);
}

error_t usb_host_hid_subscribe(Device* device, UsbHostHidSubscriber* subscriber) {
    return device_entry(device, &UsbHostHidApi::subscribe, USB_HOST_HID_TYPE, __func__)(device, subscriber);
}

// Takes the subscriber pointer, as subscribing does, but returns nothing, so the caller gets no
// sign of whether it was registered.
void usb_host_hid_unsubscribe(Device* device, UsbHostHidSubscriber* subscriber) {
    device_entry(device, &UsbHostHidApi::unsubscribe, USB_HOST_HID_TYPE, __func__)(device, subscriber);
}

} // extern "C"
