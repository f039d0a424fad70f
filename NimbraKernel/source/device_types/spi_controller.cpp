// SPI controllers: the type object and the forwarding functions.
#include "nimbra/device_types/spi_controller.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes bus locking to the SpiControllerApi table of the device. Ownership is not tracked here,
// so callers have to pair a successful lock with an unlock themselves.
const DeviceType SPI_CONTROLLER_TYPE = {"spi-controller"};

error_t spi_controller_lock(Device* device) {
    return device_api<SpiControllerApi>(device)->lock(device);
}

// The timeout is in FreeRTOS ticks, not milliseconds.
error_t spi_controller_try_lock(Device* device, TickType_t timeout) {
    return device_api<SpiControllerApi>(device)->try_lock(device, timeout);
}

error_t spi_controller_unlock(Device* device) {
    return device_api<SpiControllerApi>(device)->unlock(device);
}

} // extern "C"
