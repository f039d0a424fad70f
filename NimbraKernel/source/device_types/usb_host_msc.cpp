// USB host mass storage: the type object and the forwarding function.
#include "nimbra/device_types/usb_host_msc.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

const DeviceType USB_HOST_MSC_TYPE = {"usb-host-msc"};

bool usb_msc_eject(Device* device, TickType_t timeout) {
    const UsbHostMscApi* api = device_api<UsbHostMscApi>(device, USB_HOST_MSC_TYPE, __func__);
    return api->eject != nullptr && api->eject(device, timeout);
}

} // extern "C"
