// SPI controllers: the type object and the forwarding functions.
#include "nimbra/device_types/spi_controller.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Public entry points for locking an SPI controller, forwarded through device_entry to the
// driver's SpiControllerApi. No lock is held here: the driver implements it, and callers pair a
// successful lock or try_lock with an unlock.
const DeviceType SPI_CONTROLLER_TYPE = {"spi-controller"};

error_t spi_controller_lock(Device* device) {
    return device_entry(device, &SpiControllerApi::lock, SPI_CONTROLLER_TYPE, __func__)(device);
}

// The timeout is in FreeRTOS ticks, not milliseconds.
error_t spi_controller_try_lock(Device* device, TickType_t timeout) {
    return device_entry(device, &SpiControllerApi::try_lock, SPI_CONTROLLER_TYPE, __func__)(device, timeout);
}

error_t spi_controller_unlock(Device* device) {
    return device_entry(device, &SpiControllerApi::unlock, SPI_CONTROLLER_TYPE, __func__)(device);
}

} // extern "C"
