// Real-time clocks: the type object and the forwarding functions.
#include "nimbra/device_types/rtc.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

const DeviceType RTC_TYPE = {"rtc"};

error_t rtc_get_time(Device* device, struct tm* time) {
    return device_api<RtcApi>(device)->get_time(device, time);
}

error_t rtc_set_time(Device* device, const struct tm* time) {
    return device_api<RtcApi>(device)->set_time(device, time);
}

} // extern "C"
