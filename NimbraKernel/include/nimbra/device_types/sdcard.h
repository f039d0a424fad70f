/*
 * SD cards. The type has no operations; its object lets devices and drivers be
 * classified and found by type.
 */
#ifndef NIMBRA_DEVICE_TYPES_SDCARD_H
#define NIMBRA_DEVICE_TYPES_SDCARD_H

#include "nimbra/device_type.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType SDCARD_TYPE;

#ifdef __cplusplus
}
#endif

#endif
