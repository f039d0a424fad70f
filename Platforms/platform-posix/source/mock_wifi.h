/*
 * Mock Wi-Fi driver of the POSIX host ("mock_wifi", compatible
 * "posix,mock-wifi"). It serves the whole Wi-Fi table from memory: the radio
 * is on from the moment the device starts, a scan finishes within the call
 * and reports five fixed networks, a connect to any SSID succeeds within the
 * call, and registered callbacks (at most four) hear the events a real radio
 * would send, on the calling task and with no driver lock held.
 *
 * The platform module adds the driver when it starts and removes it when it
 * stops. A device may be stopped while a call is using it, from one of the
 * call's callbacks or from another task: the call keeps the driver's state
 * until it returns, delivers no event after the stop, and a scan or connect
 * cut short so returns ERROR_INVALID_STATE. A start that cannot create its
 * locks returns ERROR_OUT_OF_MEMORY and keeps nothing.
 */
#ifndef PLATFORM_POSIX_MOCK_WIFI_H
#define PLATFORM_POSIX_MOCK_WIFI_H

#include "nimbra/driver.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Owned by platform_posix_module. */
extern Driver posix_wifi_driver;

#ifdef __cplusplus
}
#endif

#endif
