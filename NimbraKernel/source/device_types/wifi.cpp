// Wi-Fi radios: the type object, the find-first function and the forwarding
// functions.
#include "nimbra/device_types/wifi.h"

#include "device_types/device_api.h"
#include "device_types/find_first.h"

using nimbra::device_api;

// Drivers and callers pass these states in 32-bit event values. The enums
// themselves may be narrower: bare-metal ARM packs enums (-fshort-enums).
static_assert(sizeof(WifiRadioState) <= sizeof(int32_t));
static_assert(sizeof(WifiStationState) <= sizeof(int32_t));
static_assert(sizeof(WifiAccessPointState) <= sizeof(int32_t));

extern "C" {

// The lookup below searches by the address of this object. The forwarding functions get the
// driver's WifiApi from device_api with the device alone, passing neither this type nor their
// name. They call its entries without a null test, except for get_firmware_ops, so a driver's
// table must fill all the others.
const DeviceType WIFI_TYPE = {"wifi"};

Device* wifi_find_first_registered_device(void) {
    return nimbra::find_first_registered(&WIFI_TYPE);
}

error_t wifi_get_radio_state(Device* device, WifiRadioState* state) {
    return device_api<WifiApi>(device)->get_radio_state(device, state);
}

error_t wifi_get_station_state(Device* device, WifiStationState* state) {
    return device_api<WifiApi>(device)->get_station_state(device, state);
}

error_t wifi_get_access_point_state(Device* device, WifiAccessPointState* state) {
    return device_api<WifiApi>(device)->get_access_point_state(device, state);
}

bool wifi_is_scanning(Device* device) {
    return device_api<WifiApi>(device)->is_scanning(device);
}

error_t wifi_scan(Device* device) {
    return device_api<WifiApi>(device)->scan(device);
}

error_t wifi_get_scan_results(Device* device, WifiApRecord* records, size_t* count) {
    return device_api<WifiApi>(device)->get_scan_results(device, records, count);
}

// No buffer size is passed, so the driver cannot check the room; the caller must provide enough
// for the whole address text.
error_t wifi_station_get_ipv4_address(Device* device, char* address) {
    return device_api<WifiApi>(device)->station_get_ipv4_address(device, address);
}

// As with the address, no size is passed. An SSID can be 32 bytes long, so the buffer needs that
// much plus any terminator the driver writes.
error_t wifi_station_get_target_ssid(Device* device, char* ssid) {
    return device_api<WifiApi>(device)->station_get_target_ssid(device, ssid);
}

error_t wifi_station_connect(Device* device, const char* ssid, const char* password, int32_t options) {
    return device_api<WifiApi>(device)->station_connect(device, ssid, password, options);
}

error_t wifi_station_disconnect(Device* device) {
    return device_api<WifiApi>(device)->station_disconnect(device);
}

error_t wifi_station_get_rssi(Device* device, int32_t* rssi) {
    return device_api<WifiApi>(device)->station_get_rssi(device, rssi);
}

error_t wifi_add_event_callback(Device* device, void* context, WifiEventCallback callback) {
    return device_api<WifiApi>(device)->add_event_callback(device, context, callback);
}

// The context given when adding is not passed here, so a driver has only the function to find the
// registration by.
error_t wifi_remove_event_callback(Device* device, WifiEventCallback callback) {
    return device_api<WifiApi>(device)->remove_event_callback(device, callback);
}

error_t wifi_get_firmware_ops(Device* device, const void** ops, void** context) {
    const WifiApi* api = device_api<WifiApi>(device);
    // This entry is optional: a driver that leaves it null yields ERROR_NOT_SUPPORTED, and *ops
    // and *context stay untouched.
    if (api->get_firmware_ops == nullptr) return ERROR_NOT_SUPPORTED;
    return api->get_firmware_ops(device, ops, context);
}

} // extern "C"
