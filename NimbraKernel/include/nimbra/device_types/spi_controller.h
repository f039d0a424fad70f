/*
 * SPI controllers: exclusive use of the bus across several transfers. The
 * lock is the controller driver's. The public functions forward to the table
 * of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_SPI_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_SPI_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType SPI_CONTROLLER_TYPE;

typedef struct SpiControllerApi {
    error_t (*lock)(Device* device);
    error_t (*try_lock)(Device* device, TickType_t timeout);
    error_t (*unlock)(Device* device);
} SpiControllerApi;

/* Takes the bus, waiting without limit. */
error_t spi_controller_lock(Device* device);
/* Takes the bus within `timeout` ticks. */
error_t spi_controller_try_lock(Device* device, TickType_t timeout);
error_t spi_controller_unlock(Device* device);

#ifdef __cplusplus
}
#endif

#endif
