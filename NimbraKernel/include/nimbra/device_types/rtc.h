/*
 * Real-time clocks: calendar time as a broken-down struct tm. The public
 * functions forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_RTC_H
#define NIMBRA_DEVICE_TYPES_RTC_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType RTC_TYPE;

typedef struct RtcApi {
    error_t (*get_time)(Device* device, struct tm* time);
    error_t (*set_time)(Device* device, const struct tm* time);
} RtcApi;

error_t rtc_get_time(Device* device, struct tm* time);
error_t rtc_set_time(Device* device, const struct tm* time);

#ifdef __cplusplus
}
#endif

#endif
