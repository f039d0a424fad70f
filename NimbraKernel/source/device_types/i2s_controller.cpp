// I2S controllers: the type object and the forwarding functions.
#include "nimbra/device_types/i2s_controller.h"

#include "device_types/device_api.h"

using nimbra::device_api;
using nimbra::device_entry;

extern "C" {

// Moves audio data and configuration between callers and the I2sControllerApi table of the
// device's driver. Read, write, configuration and reset are required entries, while the TDM and
// PDM receive setups may be null. Stopping one direction is optional too, but falls back on reset
// instead of reporting an error.
const DeviceType I2S_CONTROLLER_TYPE = {"i2s-controller"};

error_t i2s_controller_read(Device* device, void* data, size_t size, size_t* bytes_read, TickType_t timeout) {
    const auto entry = device_entry(device, &I2sControllerApi::read, I2S_CONTROLLER_TYPE, __func__);
    return entry(device, data, size, bytes_read, timeout);
}

error_t i2s_controller_write(Device* device, const void* data, size_t size, size_t* bytes_written,
                             TickType_t timeout) {
    const auto entry = device_entry(device, &I2sControllerApi::write, I2S_CONTROLLER_TYPE, __func__);
    return entry(device, data, size, bytes_written, timeout);
}

error_t i2s_controller_set_config(Device* device, const I2sConfig* config) {
    return device_entry(device, &I2sControllerApi::set_config, I2S_CONTROLLER_TYPE, __func__)(device, config);
}

error_t i2s_controller_get_config(Device* device, I2sConfig* config) {
    return device_entry(device, &I2sControllerApi::get_config, I2S_CONTROLLER_TYPE, __func__)(device, config);
}

error_t i2s_controller_reset(Device* device) {
    return device_entry(device, &I2sControllerApi::reset, I2S_CONTROLLER_TYPE, __func__)(device);
}

error_t i2s_controller_set_rx_tdm_config(Device* device, const I2sTdmRxConfig* config) {
    const I2sControllerApi* api = device_api<I2sControllerApi>(device, I2S_CONTROLLER_TYPE, __func__);
    if (api->set_rx_tdm_config == nullptr) return ERROR_NOT_SUPPORTED;
    return api->set_rx_tdm_config(device, config);
}

error_t i2s_controller_set_rx_pdm_config(Device* device, const I2sPdmRxConfig* config) {
    const I2sControllerApi* api = device_api<I2sControllerApi>(device, I2S_CONTROLLER_TYPE, __func__);
    if (api->set_rx_pdm_config == nullptr) return ERROR_NOT_SUPPORTED;
    return api->set_rx_pdm_config(device, config);
}

error_t i2s_controller_disable_direction(Device* device, uint8_t direction) {
    const I2sControllerApi* api = device_api<I2sControllerApi>(device, I2S_CONTROLLER_TYPE, __func__);
    // A controller that cannot stop one direction stops both.
    if (api->disable_direction == nullptr) return api->reset(device);
    return api->disable_direction(device, direction);
}

} // extern "C"
