/*
 * The Wi-Fi auto-scan pause hook: the component that runs automatic scans
 * registers a function, and anyone may then pause or resume the scanning
 * without knowing that component. Registration and calls may happen on
 * different tasks.
 */
#ifndef NIMBRA_DEVICE_TYPES_WIFI_AUTO_SCAN_H
#define NIMBRA_DEVICE_TYPES_WIFI_AUTO_SCAN_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*WifiAutoScanSetPausedFunction)(bool paused);

/* Stores the process-wide hook, replacing any earlier one; null clears it. */
void wifi_auto_scan_set_paused_function(WifiAutoScanSetPausedFunction function);

/* Calls the stored hook with `paused`; does nothing when none is stored. */
void wifi_auto_scan_set_paused(bool paused);

#ifdef __cplusplus
}
#endif

#endif
