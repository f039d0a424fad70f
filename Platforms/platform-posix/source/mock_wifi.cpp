// Mock Wi-Fi driver: the Wi-Fi table over a small in-memory state per started
// device. Scans and connects run their whole event sequence inside the call.
//
// Each device has two leaf locks: `mutex` for the radio and station state and
// `callback_mutex` for the callback list. They are never held together, and
// neither is held while callbacks run: events are delivered from a copy of the
// list, so a callback may call any Wi-Fi operation, including adding or
// removing callbacks (which takes effect from the next event).
#include "mock_wifi.h"

#include "platform_posix_module.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/device.h"
#include "nimbra/device_types/wifi.h"
#include "nimbra/log.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

const char* TAG = "mock_wifi";

using nimbra::MutexGuard;

constexpr size_t WIFI_MAX_CALLBACKS = 4;

struct MockNetwork {
    const char* ssid;
    int8_t rssi;
    int32_t auth_mode;
};

constexpr size_t MOCK_SCAN_RESULT_COUNT = 5;
constexpr MockNetwork MOCK_SCAN_RESULTS[MOCK_SCAN_RESULT_COUNT] = {
    {"Home Wifi", -30, 3},
    {"No place like 127.0.0.1", -67, 3},
    {"Pretty fly for a Wi-Fi", -70, 3},
    {"An AP with a really, really long name", -80, 3},
    {"Bad Reception", -90, 0},
};
constexpr int32_t MOCK_SCAN_CHANNEL = 1;

constexpr int32_t MOCK_CONNECTED_RSSI = -30;
const char* const MOCK_IPV4_ADDRESS = "192.168.1.2";
const char* const UNCONNECTED_IPV4_ADDRESS = "0.0.0.0";

struct CallbackEntry {
    WifiEventCallback callback;
    void* context;
};

// The driver data of a started device.
struct PosixWifiCtx {
    Device* device;
    Mutex mutex;
    WifiRadioState radio_state;
    WifiStationState station_state;
    bool scanning;
    char target_ssid[WIFI_SSID_BUFFER_SIZE];
    Mutex callback_mutex;
    // In registration order, in the first `callback_count` places.
    CallbackEntry callbacks[WIFI_MAX_CALLBACKS];
    size_t callback_count;
};

// Null while the device is not started.
PosixWifiCtx* context_of(Device* device) {
    return static_cast<PosixWifiCtx*>(device_get_driver_data(device));
}

// Writes at most size - 1 characters of `text` into `out` and fills the rest
// of its `size` bytes with NULs.
void copy_padded(char* out, size_t size, const char* text) {
    const size_t length = strnlen(text, size - 1);
    std::memcpy(out, text, length);
    std::memset(out + length, 0, size - length);
}

void fireEvent(PosixWifiCtx* ctx, WifiEvent event) {
    CallbackEntry snapshot[WIFI_MAX_CALLBACKS];
    size_t count = 0;
    {
        MutexGuard guard(ctx->callback_mutex);
        count = ctx->callback_count;
        std::memcpy(snapshot, ctx->callbacks, count * sizeof(CallbackEntry));
    }
    for (size_t i = 0; i < count; i++) snapshot[i].callback(ctx->device, snapshot[i].context, event);
}

error_t apiGetRadioState(Device* device, WifiRadioState* state) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || state == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    *state = ctx->radio_state;
    return ERROR_NONE;
}

error_t apiGetStationState(Device* device, WifiStationState* state) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || state == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    *state = ctx->station_state;
    return ERROR_NONE;
}

// There is no access point: always off.
error_t apiGetAccessPointState(Device* device, WifiAccessPointState* state) {
    if (context_of(device) == nullptr || state == nullptr) return ERROR_INVALID_ARGUMENT;
    *state = WIFI_ACCESS_POINT_STATE_OFF;
    return ERROR_NONE;
}

bool apiIsScanning(Device* device) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr) return false;
    MutexGuard guard(ctx->mutex);
    return ctx->scanning;
}

// `scanning` stays set while the started event is delivered, so a scan asked
// for from one of its callbacks is refused.
error_t apiScan(Device* device) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr) return ERROR_INVALID_STATE;
    {
        MutexGuard guard(ctx->mutex);
        if (ctx->radio_state != WIFI_RADIO_STATE_ON || ctx->scanning) return ERROR_INVALID_STATE;
        ctx->scanning = true;
    }
    fireEvent(ctx, {WIFI_EVENT_SCAN_STARTED, 0});
    {
        MutexGuard guard(ctx->mutex);
        ctx->scanning = false;
    }
    fireEvent(ctx, {WIFI_EVENT_SCAN_FINISHED, 0});
    return ERROR_NONE;
}

// The fixed list, whether or not a scan has run.
error_t apiGetScanResults(Device* device, WifiApRecord* records, size_t* count) {
    if (context_of(device) == nullptr || records == nullptr || count == nullptr) return ERROR_INVALID_ARGUMENT;
    const size_t n = *count < MOCK_SCAN_RESULT_COUNT ? *count : MOCK_SCAN_RESULT_COUNT;
    for (size_t i = 0; i < n; i++) {
        copy_padded(records[i].ssid, sizeof(records[i].ssid), MOCK_SCAN_RESULTS[i].ssid);
        records[i].rssi = MOCK_SCAN_RESULTS[i].rssi;
        records[i].channel = MOCK_SCAN_CHANNEL;
        records[i].auth_mode = MOCK_SCAN_RESULTS[i].auth_mode;
    }
    *count = n;
    return ERROR_NONE;
}

error_t apiStationGetIpv4Address(Device* device, char* address) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || address == nullptr) return ERROR_INVALID_ARGUMENT;
    bool is_connected = false;
    {
        MutexGuard guard(ctx->mutex);
        is_connected = ctx->station_state == WIFI_STATION_STATE_CONNECTED;
    }
    copy_padded(address, WIFI_IPV4_ADDRESS_BUFFER_SIZE, is_connected ? MOCK_IPV4_ADDRESS : UNCONNECTED_IPV4_ADDRESS);
    return ERROR_NONE;
}

error_t apiStationGetTargetSsid(Device* device, char* ssid) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || ssid == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    std::memcpy(ssid, ctx->target_ssid, WIFI_SSID_BUFFER_SIZE);
    return ERROR_NONE;
}

// Any SSID connects at once; the password and options are not looked at, and
// connecting while connected runs the same sequence again.
error_t apiStationConnect(Device* device, const char* ssid, const char* /*password*/, int32_t /*options*/) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || ssid == nullptr) return ERROR_INVALID_ARGUMENT;
    {
        MutexGuard guard(ctx->mutex);
        if (ctx->radio_state != WIFI_RADIO_STATE_ON) return ERROR_INVALID_STATE;
        copy_padded(ctx->target_ssid, sizeof(ctx->target_ssid), ssid);
        ctx->station_state = WIFI_STATION_STATE_CONNECTING;
    }
    fireEvent(ctx, {WIFI_EVENT_STATION_STATE_CHANGED, WIFI_STATION_STATE_CONNECTING});
    {
        MutexGuard guard(ctx->mutex);
        ctx->station_state = WIFI_STATION_STATE_CONNECTED;
    }
    fireEvent(ctx, {WIFI_EVENT_STATION_STATE_CHANGED, WIFI_STATION_STATE_CONNECTED});
    fireEvent(ctx, {WIFI_EVENT_STATION_CONNECTED, 0});
    return ERROR_NONE;
}

// The target SSID is kept; nothing is delivered when already disconnected.
error_t apiStationDisconnect(Device* device) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr) return ERROR_INVALID_STATE;
    bool was_disconnected = false;
    {
        MutexGuard guard(ctx->mutex);
        was_disconnected = ctx->station_state == WIFI_STATION_STATE_DISCONNECTED;
        ctx->station_state = WIFI_STATION_STATE_DISCONNECTED;
    }
    if (!was_disconnected) fireEvent(ctx, {WIFI_EVENT_STATION_STATE_CHANGED, WIFI_STATION_STATE_DISCONNECTED});
    return ERROR_NONE;
}

error_t apiStationGetRssi(Device* device, int32_t* rssi) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || rssi == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    if (ctx->station_state != WIFI_STATION_STATE_CONNECTED) return ERROR_INVALID_STATE;
    *rssi = MOCK_CONNECTED_RSSI;
    return ERROR_NONE;
}

// The same callback may be registered more than once.
error_t apiAddEventCallback(Device* device, void* context, WifiEventCallback callback) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || callback == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->callback_mutex);
    if (ctx->callback_count == WIFI_MAX_CALLBACKS) return ERROR_OUT_OF_MEMORY;
    ctx->callbacks[ctx->callback_count++] = CallbackEntry {callback, context};
    return ERROR_NONE;
}

// Removes the earliest registration of `callback`, whatever its context.
error_t apiRemoveEventCallback(Device* device, WifiEventCallback callback) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr || callback == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->callback_mutex);
    for (size_t i = 0; i < ctx->callback_count; i++) {
        if (ctx->callbacks[i].callback != callback) continue;
        std::memmove(&ctx->callbacks[i], &ctx->callbacks[i + 1], (ctx->callback_count - i - 1) * sizeof(CallbackEntry));
        ctx->callback_count--;
        return ERROR_NONE;
    }
    return ERROR_NOT_FOUND;
}

error_t startDevice(Device* device) {
    auto* ctx = new (std::nothrow) PosixWifiCtx {};
    if (ctx == nullptr) return ERROR_OUT_OF_MEMORY;
    ctx->device = device;
    mutex_construct(&ctx->mutex);
    mutex_construct(&ctx->callback_mutex);
    ctx->radio_state = WIFI_RADIO_STATE_ON;
    device_set_driver_data(device, ctx);
    log_generic(LOG_LEVEL_INFO, TAG, "WiFi radio on (mock)");
    return ERROR_NONE;
}

// Registered callbacks are dropped without an event.
error_t stopDevice(Device* device) {
    PosixWifiCtx* ctx = context_of(device);
    if (ctx == nullptr) return ERROR_NONE;
    device_set_driver_data(device, nullptr);
    mutex_destruct(&ctx->callback_mutex);
    mutex_destruct(&ctx->mutex);
    delete ctx;
    log_generic(LOG_LEVEL_INFO, TAG, "WiFi radio off (mock)");
    return ERROR_NONE;
}

const WifiApi posix_wifi_api = {
    .get_radio_state = apiGetRadioState,
    .get_station_state = apiGetStationState,
    .get_access_point_state = apiGetAccessPointState,
    .is_scanning = apiIsScanning,
    .scan = apiScan,
    .get_scan_results = apiGetScanResults,
    .station_get_ipv4_address = apiStationGetIpv4Address,
    .station_get_target_ssid = apiStationGetTargetSsid,
    .station_connect = apiStationConnect,
    .station_disconnect = apiStationDisconnect,
    .station_get_rssi = apiStationGetRssi,
    .add_event_callback = apiAddEventCallback,
    .remove_event_callback = apiRemoveEventCallback,
    .get_firmware_ops = nullptr,
};

const char* const COMPATIBLE[] = {"posix,mock-wifi", nullptr};

} // namespace

extern "C" {

Driver posix_wifi_driver = {
    .name = "mock_wifi",
    .compatible = COMPATIBLE,
    .start_device = startDevice,
    .stop_device = stopDevice,
    .api = &posix_wifi_api,
    .device_type = &WIFI_TYPE,
    .owner = &platform_posix_module,
    .internal = nullptr,
};

} // extern "C"
