/*
 * GPIO controllers: devices whose driver drives physical pins.
 */
#ifndef NIMBRA_DEVICE_TYPES_GPIO_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_GPIO_CONTROLLER_H

#include "nimbra/device_type.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType GPIO_CONTROLLER_TYPE;

#ifdef __cplusplus
}
#endif

#endif
