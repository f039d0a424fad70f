// Real-time clocks: the type object and the forwarding functions.
#include "nimbra/device_types/rtc.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

const DeviceType RTC_TYPE = {"rtc"};

error_t rtc_get_time(Device* device, struct tm* time) {
    return device_entry(device, &RtcApi::get_time, RTC_TYPE, __func__)(device, time);
}

error_t rtc_set_time(Device* device, const struct tm* time) {
    return device_entry(device, &RtcApi::set_time, RTC_TYPE, __func__)(device, time);
}

} // extern "C"
