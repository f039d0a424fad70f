// Mock Wi-Fi driver: the Wi-Fi table over a small in-memory state per started
// device. Scans and connects run their whole event sequence inside the call.
//
// Each device has two leaf locks: `mutex` for the radio and station state and
// `callback_mutex` for the callback list. They are never held together, and
// neither is held while callbacks run: events are delivered from a copy of the
// list, so a callback may call any Wi-Fi operation, including adding or
// removing callbacks (which takes effect from the next event).
//
// A stop may come while a call is using the driver data: from a callback of
// that call, or from another task. Every call therefore holds the data for as
// long as it uses it (ContextUse), and the stop frees it only when no call
// holds it; otherwise the last call to let go frees it. A call that delivers
// events stops delivering them once the device is stopped, so nothing is
// heard from a stopped device. The hold count and the stopped flag are
// guarded by the device's own lock, which outlives the driver data.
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
    // Under the device lock: the calls holding this context, and whether the
    // device has been stopped (the context is then no longer its driver data).
    int holders;
    bool stopped;
};

void destroy_context(PosixWifiCtx* ctx) {
    mutex_destruct(&ctx->callback_mutex);
    mutex_destruct(&ctx->mutex);
    delete ctx;
}

// One call's hold on the driver data of a device: null while the device is
// not started; once held, it stays allocated until the hold ends.
class ContextUse {
public:
    explicit ContextUse(Device* device) : device_(device) {
        device_lock(device_);
        ctx_ = static_cast<PosixWifiCtx*>(device_get_driver_data(device_));
        if (ctx_ != nullptr) ctx_->holders++;
        device_unlock(device_);
    }

    ~ContextUse() {
        if (ctx_ == nullptr) return;
        device_lock(device_);
        const bool last = --ctx_->holders == 0 && ctx_->stopped;
        device_unlock(device_);
        if (last) destroy_context(ctx_);
    }

    ContextUse(const ContextUse&) = delete;
    ContextUse& operator=(const ContextUse&) = delete;

    PosixWifiCtx* get() const { return ctx_; }

    // True once the device has been stopped during this call.
    bool is_stopped() const {
        device_lock(device_);
        const bool stopped = ctx_->stopped;
        device_unlock(device_);
        return stopped;
    }

private:
    Device* device_;
    PosixWifiCtx* ctx_;
};

// Writes at most size - 1 characters of `text` into `out` and fills the rest
// of its `size` bytes with NULs.
void copy_padded(char* out, size_t size, const char* text) {
    const size_t length = strnlen(text, size - 1);
    std::memcpy(out, text, length);
    std::memset(out + length, 0, size - length);
}

// False when the device was stopped before the event reached every
// callback: the callbacks after the stop are not called.
bool fireEvent(const ContextUse& use, WifiEvent event) {
    PosixWifiCtx* ctx = use.get();
    CallbackEntry snapshot[WIFI_MAX_CALLBACKS];
    size_t count = 0;
    {
        MutexGuard guard(ctx->callback_mutex);
        count = ctx->callback_count;
        std::memcpy(snapshot, ctx->callbacks, count * sizeof(CallbackEntry));
    }
    for (size_t i = 0; i < count; i++) {
        if (use.is_stopped()) return false;
        snapshot[i].callback(ctx->device, snapshot[i].context, event);
    }
    return !use.is_stopped();
}

error_t apiGetRadioState(Device* device, WifiRadioState* state) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr || state == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    *state = ctx->radio_state;
    return ERROR_NONE;
}

error_t apiGetStationState(Device* device, WifiStationState* state) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr || state == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    *state = ctx->station_state;
    return ERROR_NONE;
}

// There is no access point: always off.
error_t apiGetAccessPointState(Device* device, WifiAccessPointState* state) {
    const ContextUse use(device);
    if (use.get() == nullptr || state == nullptr) return ERROR_INVALID_ARGUMENT;
    *state = WIFI_ACCESS_POINT_STATE_OFF;
    return ERROR_NONE;
}

bool apiIsScanning(Device* device) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr) return false;
    MutexGuard guard(ctx->mutex);
    return ctx->scanning;
}

// `scanning` stays set while the started event is delivered, so a scan asked
// for from one of its callbacks is refused. A stop before the finished event
// is delivered cancels the scan: ERROR_INVALID_STATE, no further events.
error_t apiScan(Device* device) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr) return ERROR_INVALID_STATE;
    {
        MutexGuard guard(ctx->mutex);
        if (ctx->radio_state != WIFI_RADIO_STATE_ON || ctx->scanning) return ERROR_INVALID_STATE;
        ctx->scanning = true;
    }
    const bool delivered = fireEvent(use, {WIFI_EVENT_SCAN_STARTED, 0});
    {
        MutexGuard guard(ctx->mutex);
        ctx->scanning = false;
    }
    if (!delivered) return ERROR_INVALID_STATE;
    fireEvent(use, {WIFI_EVENT_SCAN_FINISHED, 0});
    return ERROR_NONE;
}

// The fixed list, whether or not a scan has run.
error_t apiGetScanResults(Device* device, WifiApRecord* records, size_t* count) {
    const ContextUse use(device);
    if (use.get() == nullptr || records == nullptr || count == nullptr) return ERROR_INVALID_ARGUMENT;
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
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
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
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr || ssid == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    std::memcpy(ssid, ctx->target_ssid, WIFI_SSID_BUFFER_SIZE);
    return ERROR_NONE;
}

// Any SSID connects at once; the password and options are not looked at, and
// connecting while connected runs the same sequence again. A stop before the
// connected state is reached cancels it: ERROR_INVALID_STATE, no further events.
error_t apiStationConnect(Device* device, const char* ssid, const char* /*password*/, int32_t /*options*/) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr || ssid == nullptr) return ERROR_INVALID_ARGUMENT;
    {
        MutexGuard guard(ctx->mutex);
        if (ctx->radio_state != WIFI_RADIO_STATE_ON) return ERROR_INVALID_STATE;
        copy_padded(ctx->target_ssid, sizeof(ctx->target_ssid), ssid);
        ctx->station_state = WIFI_STATION_STATE_CONNECTING;
    }
    if (!fireEvent(use, {WIFI_EVENT_STATION_STATE_CHANGED, WIFI_STATION_STATE_CONNECTING})) return ERROR_INVALID_STATE;
    {
        MutexGuard guard(ctx->mutex);
        ctx->station_state = WIFI_STATION_STATE_CONNECTED;
    }
    if (fireEvent(use, {WIFI_EVENT_STATION_STATE_CHANGED, WIFI_STATION_STATE_CONNECTED})) {
        fireEvent(use, {WIFI_EVENT_STATION_CONNECTED, 0});
    }
    return ERROR_NONE;
}

// The target SSID is kept; nothing is delivered when already disconnected.
error_t apiStationDisconnect(Device* device) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr) return ERROR_INVALID_STATE;
    bool was_disconnected = false;
    {
        MutexGuard guard(ctx->mutex);
        was_disconnected = ctx->station_state == WIFI_STATION_STATE_DISCONNECTED;
        ctx->station_state = WIFI_STATION_STATE_DISCONNECTED;
    }
    if (!was_disconnected) fireEvent(use, {WIFI_EVENT_STATION_STATE_CHANGED, WIFI_STATION_STATE_DISCONNECTED});
    return ERROR_NONE;
}

error_t apiStationGetRssi(Device* device, int32_t* rssi) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr || rssi == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->mutex);
    if (ctx->station_state != WIFI_STATION_STATE_CONNECTED) return ERROR_INVALID_STATE;
    *rssi = MOCK_CONNECTED_RSSI;
    return ERROR_NONE;
}

// The same callback may be registered more than once.
error_t apiAddEventCallback(Device* device, void* context, WifiEventCallback callback) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
    if (ctx == nullptr || callback == nullptr) return ERROR_INVALID_ARGUMENT;
    MutexGuard guard(ctx->callback_mutex);
    if (ctx->callback_count == WIFI_MAX_CALLBACKS) return ERROR_OUT_OF_MEMORY;
    ctx->callbacks[ctx->callback_count++] = CallbackEntry {callback, context};
    return ERROR_NONE;
}

// Removes the earliest registration of `callback`, whatever its context.
error_t apiRemoveEventCallback(Device* device, WifiEventCallback callback) {
    const ContextUse use(device);
    PosixWifiCtx* ctx = use.get();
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
    // Each lock comes from the RTOS heap, which may be exhausted.
    mutex_construct(&ctx->mutex);
    mutex_construct(&ctx->callback_mutex);
    if (ctx->mutex.handle == nullptr || ctx->callback_mutex.handle == nullptr) {
        if (ctx->callback_mutex.handle != nullptr) mutex_destruct(&ctx->callback_mutex);
        if (ctx->mutex.handle != nullptr) mutex_destruct(&ctx->mutex);
        delete ctx;
        return ERROR_OUT_OF_MEMORY;
    }
    ctx->radio_state = WIFI_RADIO_STATE_ON;
    device_lock(device);
    device_set_driver_data(device, ctx);
    device_unlock(device);
    log_generic(LOG_LEVEL_INFO, TAG, "WiFi radio on (mock)");
    return ERROR_NONE;
}

// Registered callbacks are dropped without an event. A call still holding
// the driver data keeps it until it returns, and delivers nothing more.
error_t stopDevice(Device* device) {
    device_lock(device);
    auto* ctx = static_cast<PosixWifiCtx*>(device_get_driver_data(device));
    if (ctx == nullptr) {
        device_unlock(device);
        return ERROR_NONE;
    }
    device_set_driver_data(device, nullptr);
    ctx->stopped = true;
    const bool held = ctx->holders > 0;
    device_unlock(device);
    if (!held) destroy_context(ctx);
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
