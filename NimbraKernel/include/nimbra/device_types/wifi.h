/*
 * Wi-Fi radios: radio, station and access-point state, scanning, connecting
 * as a station, and events to registered callbacks. The public functions
 * forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_WIFI_H
#define NIMBRA_DEVICE_TYPES_WIFI_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType WIFI_TYPE;

/* Longest SSID, and the buffers that hold one (NUL-terminated) or an IPv4 address as text. */
#define WIFI_SSID_MAX_LENGTH 32
#define WIFI_SSID_BUFFER_SIZE 33
#define WIFI_IPV4_ADDRESS_BUFFER_SIZE 16

/* One scan result. */
typedef struct WifiApRecord {
    /* NUL-terminated, at most 32 characters. */
    char ssid[WIFI_SSID_BUFFER_SIZE];
    /* dBm. */
    int8_t rssi;
    int32_t channel;
    /* Driver-defined authentication mode code; 0 is an open network. */
    int32_t auth_mode;
} WifiApRecord;

typedef enum WifiRadioState {
    /* The state a driver starts from. */
    WIFI_RADIO_STATE_OFF = 0,
    WIFI_RADIO_STATE_TURNING_ON = 1,
    /* Scanning and connecting are allowed. */
    WIFI_RADIO_STATE_ON = 2,
    WIFI_RADIO_STATE_TURNING_OFF = 3
} WifiRadioState;

typedef enum WifiStationState {
    WIFI_STATION_STATE_DISCONNECTED = 0,
    WIFI_STATION_STATE_CONNECTING = 1,
    WIFI_STATION_STATE_CONNECTED = 2
} WifiStationState;

typedef enum WifiAccessPointState {
    WIFI_ACCESS_POINT_STATE_UNKNOWN = 0,
    WIFI_ACCESS_POINT_STATE_OFF = 1,
    WIFI_ACCESS_POINT_STATE_ON = 2
} WifiAccessPointState;

/* Event kinds; 0 and 3 are reserved. */
enum {
    /* value: the new WifiStationState. */
    WIFI_EVENT_STATION_STATE_CHANGED = 1,
    /* value 0; sent once a connect has reached WIFI_STATION_STATE_CONNECTED. */
    WIFI_EVENT_STATION_CONNECTED = 2,
    /* value 0. */
    WIFI_EVENT_SCAN_STARTED = 4,
    /* value 0. */
    WIFI_EVENT_SCAN_FINISHED = 5
};

typedef struct WifiEvent {
    int32_t type;
    int32_t value;
} WifiEvent;

/* Called by the driver with the device that raised the event and the context given at registration. */
typedef void (*WifiEventCallback)(Device* device, void* context, WifiEvent event);

typedef struct WifiApi {
    error_t (*get_radio_state)(Device* device, WifiRadioState* state);
    error_t (*get_station_state)(Device* device, WifiStationState* state);
    error_t (*get_access_point_state)(Device* device, WifiAccessPointState* state);
    bool (*is_scanning)(Device* device);
    error_t (*scan)(Device* device);
    error_t (*get_scan_results)(Device* device, WifiApRecord* records, size_t* count);
    error_t (*station_get_ipv4_address)(Device* device, char* address);
    error_t (*station_get_target_ssid)(Device* device, char* ssid);
    error_t (*station_connect)(Device* device, const char* ssid, const char* password, int32_t options);
    error_t (*station_disconnect)(Device* device);
    error_t (*station_get_rssi)(Device* device, int32_t* rssi);
    error_t (*add_event_callback)(Device* device, void* context, WifiEventCallback callback);
    error_t (*remove_event_callback)(Device* device, WifiEventCallback callback);
    /* Optional. */
    error_t (*get_firmware_ops)(Device* device, const void** ops, void** context);
} WifiApi;

/* The first Wi-Fi device in the registry, started or not; null when there is none. No reference is taken. */
Device* wifi_find_first_registered_device(void);

error_t wifi_get_radio_state(Device* device, WifiRadioState* state);
error_t wifi_get_station_state(Device* device, WifiStationState* state);
error_t wifi_get_access_point_state(Device* device, WifiAccessPointState* state);
bool wifi_is_scanning(Device* device);
/* Starts a scan; callbacks hear WIFI_EVENT_SCAN_STARTED and WIFI_EVENT_SCAN_FINISHED. */
error_t wifi_scan(Device* device);
/* *count is the capacity of `records` on entry and the number written on return. */
error_t wifi_get_scan_results(Device* device, WifiApRecord* records, size_t* count);
/* Writes the station's address as dotted-quad text into a buffer of WIFI_IPV4_ADDRESS_BUFFER_SIZE bytes. */
error_t wifi_station_get_ipv4_address(Device* device, char* address);
/* Writes the SSID of the last connect request into a buffer of WIFI_SSID_BUFFER_SIZE bytes. */
error_t wifi_station_get_target_ssid(Device* device, char* ssid);
/* Connects as a station; `options` is driver-defined and passed unchanged. */
error_t wifi_station_connect(Device* device, const char* ssid, const char* password, int32_t options);
error_t wifi_station_disconnect(Device* device);
/* Signal strength of the connection in dBm. */
error_t wifi_station_get_rssi(Device* device, int32_t* rssi);
/* Registers `callback`; `context` is handed back unchanged with each event. */
error_t wifi_add_event_callback(Device* device, void* context, WifiEventCallback callback);
/* Removes a registration of `callback`, whatever its context. */
error_t wifi_remove_event_callback(Device* device, WifiEventCallback callback);
/*
 * Stores the driver's firmware operations table and the context to pass to
 * them; ERROR_NOT_SUPPORTED when the driver has no entry.
 */
error_t wifi_get_firmware_ops(Device* device, const void** ops, void** context);

#ifdef __cplusplus
}
#endif

#endif
