/*
 * Grove ports: a connector whose mode (its pins' function) can be chosen.
 * Mode values are the driver's. The public functions forward to the table of
 * the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_GROVE_H
#define NIMBRA_DEVICE_TYPES_GROVE_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType GROVE_TYPE;

typedef struct GroveApi {
    error_t (*set_mode)(Device* device, int32_t mode);
    error_t (*get_mode)(Device* device, int32_t* mode);
} GroveApi;

error_t grove_set_mode(Device* device, int32_t mode);
error_t grove_get_mode(Device* device, int32_t* mode);

#ifdef __cplusplus
}
#endif

#endif
