/*
 * USB host mass storage. The public function forwards to the table of the
 * driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_USB_HOST_MSC_H
#define NIMBRA_DEVICE_TYPES_USB_HOST_MSC_H

#include "nimbra/device.h"

#include <FreeRTOS.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType USB_HOST_MSC_TYPE;

typedef struct UsbHostMscApi {
    /* Optional. */
    bool (*eject)(Device* device, TickType_t timeout);
} UsbHostMscApi;

/*
 * Ejects the medium, waiting at most `timeout` ticks. True only when the
 * driver has the entry and it succeeded; false otherwise.
 */
bool usb_msc_eject(Device* device, TickType_t timeout);

#ifdef __cplusplus
}
#endif

#endif
