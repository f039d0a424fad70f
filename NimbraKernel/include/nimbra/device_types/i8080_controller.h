/*
 * 8080-style (i8080) parallel bus controllers. The type has no operations; its
 * object lets devices and drivers be classified and found by type.
 */
#ifndef NIMBRA_DEVICE_TYPES_I8080_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_I8080_CONTROLLER_H

#include "nimbra/device_type.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType I8080_CONTROLLER_TYPE;

#ifdef __cplusplus
}
#endif

#endif
