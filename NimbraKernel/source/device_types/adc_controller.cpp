// ADC controllers: the type object and the forwarding functions.
#include "nimbra/device_types/adc_controller.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Registry queries compare a driver's device_type pointer with the address of this object, never
// the text, so a second object with equal text would not match.
const DeviceType ADC_CONTROLLER_TYPE = {"adc-controller"};

error_t adc_controller_read_raw(Device* device, uint8_t channel, int32_t* raw, TickType_t timeout) {
    return device_api<AdcControllerApi>(device)->read_raw(device, channel, raw, timeout);
}

// The descriptor must not be null: its controller and channel number are read here.
error_t adc_channel_read_raw(const AdcChannel* channel, int32_t* raw, TickType_t timeout) {
    return adc_controller_read_raw(channel->controller, channel->channel, raw, timeout);
}

} // extern "C"
