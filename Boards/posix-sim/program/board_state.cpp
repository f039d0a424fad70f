/*
 * Reads the live state of devices, tasks and services into plain rows that hold copies of the
 * text, so a view can use them without touching a driver. The device readers first collect device
 * pointers through devices_of, then query each device; a failed query leaves defaults in the row
 * instead of dropping the device. Two pieces of state outlive a call: the service ids given to
 * set_board_services, and the last Wi-Fi scan, which note_wifi_scan stores and read_wifi merges
 * into its rows.
 */
#include "board_state.h"

#include "task_load.h"

#include "sim_gpio_controller.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/device_types/power_supply.h"
#include "nimbra/device_types/pwm.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/device_types/wifi.h"
#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_hog.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/drivers/rgb_led_pwm.h"
#include "nimbra/service/service_manager.h"

#include <FreeRTOS.h>
#include <task.h>

#include <atomic>
#include <mutex>

namespace board {

namespace {

// Sizes the record array on the stack in note_wifi_scan and is passed to the driver as its
// capacity, so a larger value costs stack in the calling task.
constexpr size_t MAX_NETWORKS = 16;

// Has no lock, so set_board_services must be done before another task reads the ids.
std::vector<std::string> service_ids;

// Holds one scan only, that of the device named in `wifi`. The mutex guards the other three
// fields.
struct ScanRecord {
    std::mutex mutex;
    std::string wifi;
    uint32_t scans = 0;
    std::vector<WifiNetwork> networks;
};

// A local static is built on first use, and C++ makes that safe when two tasks arrive together.
ScanRecord& last_scan() {
    static ScanRecord record;
    return record;
}

// `context` is the vector that devices_of passes in. The callback does nothing but store the
// pointer, because it runs under the registry's lock.
bool collect(Device* device, void* context) {
    static_cast<std::vector<Device*>*>(context)->push_back(device);
    return true;
}

// Collected first: the walks hold the registry's lock, which the driver
// calls made for each device must not run under.
std::vector<Device*> devices_of(const DeviceType* type) {
    std::vector<Device*> devices;
    // A null type means every device, which read_devices and the pin user search rely on.
    if (type == nullptr) device_for_each(&devices, collect);
    else device_for_each_of_type(type, &devices, collect);
    return devices;
}

std::string text_or(const char* text, const char* fallback) {
    return text != nullptr ? text : fallback;
}

// Gives a label such as "gpio0 pin 5" for a controller named gpio0. A missing controller shows as
// "?", and a level that can't be read stays false, the same as a low pin. Duty and period stay 0
// for a plain pin.
LedChannel gpio_channel(const GpioPinSpec& spec) {
    LedChannel channel {std::string(spec.controller != nullptr ? spec.controller->name : "?") + " pin " +
                            std::to_string(spec.pin),
                        false, 0, 0};
    bool high = false;
    if (spec.controller != nullptr && sim_gpio_get_level(spec.controller, spec.pin, &high) == ERROR_NONE) {
        channel.is_high = high;
    }
    return channel;
}

LedChannel pwm_channel(Device* pwm) {
    LedChannel channel {pwm != nullptr ? text_or(pwm->name, "?") : "?", false, 0, 0};
    if (pwm == nullptr) return channel;
    bool enabled = false;
    // The calls stop at the first failure, so is_high is set only when all three values were read.
    // A duty read before a later failure stays in the channel.
    if (pwm_get_duty(pwm, &channel.duty) == ERROR_NONE && pwm_get_period(pwm, &channel.period) == ERROR_NONE &&
        pwm_is_enabled(pwm, &enabled) == ERROR_NONE) {
        // An enabled output with duty 0 never goes high, so both conditions are needed.
        channel.is_high = enabled && channel.duty > 0;
    }
    return channel;
}

// The board's devices that hold a pin of `controller`, by the driver
// configurations that name pins.
std::string pin_user(Device* controller, uint8_t pin, const std::vector<Device*>& all) {
    // Both controller and pin number must match, as the same number exists on each controller.
    auto holds = [&](const GpioPinSpec& spec) { return spec.controller == controller && spec.pin == pin; };
    for (Device* device : all) {
        if (device->config == nullptr) continue;
        // The config pointer is untyped, so the compatible string must be checked before the cast.
        // A new driver that names pins needs its own branch here, or its pins show no user. The
        // first matching device wins, and an empty string means that none was found.
        if (device_is_compatible(device, "rgb-led-gpio")) {
            const auto* config = static_cast<const RgbLedGpioConfig*>(device->config);
            if (holds(config->red) || holds(config->green) || holds(config->blue)) return device->name;
        } else if (device_is_compatible(device, "gpio-backlight")) {
            if (holds(static_cast<const GpioBacklightConfig*>(device->config)->pin)) return device->name;
        } else if (device_is_compatible(device, "gpio-hog")) {
            if (holds(static_cast<const GpioHogConfig*>(device->config)->pin)) return device->name;
        }
    }
    return "";
}

const char* task_state_text(eTaskState state) {
    switch (state) {
        case eRunning: return "running";
        case eReady: return "ready";
        case eBlocked: return "blocked";
        case eSuspended: return "suspended";
        case eDeleted: return "deleted";
        default: return "?";
    }
}

const char* radio_text(WifiRadioState state) {
    switch (state) {
        case WIFI_RADIO_STATE_OFF: return "off";
        case WIFI_RADIO_STATE_TURNING_ON: return "turning on";
        case WIFI_RADIO_STATE_ON: return "on";
        case WIFI_RADIO_STATE_TURNING_OFF: return "turning off";
    }
    // Reached only for a value outside the enumerators above. With no default case, compilers can
    // warn when a new state lacks a text.
    return "?";
}

const char* station_text(WifiStationState state) {
    switch (state) {
        case WIFI_STATION_STATE_DISCONNECTED: return "disconnected";
        case WIFI_STATION_STATE_CONNECTING: return "connecting";
        case WIFI_STATION_STATE_CONNECTED: return "connected";
    }
    return "?";
}

} // namespace

std::vector<DeviceRow> read_devices() {
    std::vector<DeviceRow> rows;
    for (Device* device : devices_of(nullptr)) {
        const Driver* driver = device_get_driver(device);
        const DeviceType* type = device_get_type(device);
        // A device without a parent gets "-" in that column, like a missing driver or type.
        Device* parent = device_get_parent(device);
        rows.push_back({text_or(device->name, "-"), type != nullptr ? text_or(type->name, "-") : "-",
                        driver != nullptr ? text_or(driver->name, "-") : "-", device_is_ready(device),
                        parent != nullptr ? text_or(parent->name, "-") : "-"});
    }
    return rows;
}

std::vector<LedRow> read_leds() {
    std::vector<LedRow> rows;
    for (Device* led : devices_of(&RGB_LED_TYPE)) {
        LedRow row {text_or(led->name, "-"), false, 0, 0, 0, {}};
        RgbColor colour {};
        // is_read tells a LED that is off, with colour 0 0 0, from one whose colour could not be
        // read.
        if (device_is_ready(led) && rgb_led_get_color(led, &colour) == ERROR_NONE) {
            row.is_read = true;
            row.red = colour.red;
            row.green = colour.green;
            row.blue = colour.blue;
        }
        // The channels come from the configuration and are added even when the colour read failed.
        // They are always in the order red, green, blue.
        if (led->config != nullptr && device_is_compatible(led, "rgb-led-gpio")) {
            const auto* config = static_cast<const RgbLedGpioConfig*>(led->config);
            for (const GpioPinSpec* spec : {&config->red, &config->green, &config->blue}) {
                row.channels.push_back(gpio_channel(*spec));
            }
        } else if (led->config != nullptr && device_is_compatible(led, "rgb-led-pwm")) {
            const auto* config = static_cast<const RgbLedPwmConfig*>(led->config);
            // A null channel still adds an entry named "?", so the later colours keep their
            // positions.
            for (Device* pwm : {config->red, config->green, config->blue}) row.channels.push_back(pwm_channel(pwm));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<BacklightRow> read_backlights() {
    std::vector<BacklightRow> rows;
    for (Device* backlight : devices_of(&BACKLIGHT_TYPE)) {
        BacklightRow row {text_or(backlight->name, "-"), false, 0, 0, 0};
        uint8_t level = 0;
        // The range is asked for only after the level was read; otherwise level, min and max all
        // stay 0.
        if (device_is_ready(backlight) && backlight_get_brightness(backlight, &level) == ERROR_NONE) {
            row.is_read = true;
            row.level = level;
            row.min = backlight_get_min_brightness(backlight);
            row.max = backlight_get_max_brightness(backlight);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<BatteryRow> read_batteries() {
    std::vector<BatteryRow> rows;
    for (Device* supply : devices_of(&POWER_SUPPLY_TYPE)) {
        BatteryRow row {text_or(supply->name, "-"), false, 0, 0};
        // Both properties must be read for is_read to be true. If only the capacity fails,
        // millivolts may already be filled, so check is_read before using either number.
        row.is_read = device_is_ready(supply) &&
                      power_supply_get_property(supply, POWER_SUPPLY_PROPERTY_VOLTAGE, &row.millivolts) == ERROR_NONE &&
                      power_supply_get_property(supply, POWER_SUPPLY_PROPERTY_CAPACITY, &row.percent) == ERROR_NONE;
        rows.push_back(row);
    }
    return rows;
}

std::vector<GpioControllerRow> read_gpio_controllers() {
    std::vector<GpioControllerRow> rows;
    // Collected once, outside the loops, because pin_user searches the whole list for each pin.
    const std::vector<Device*> all = devices_of(nullptr);
    for (Device* controller : devices_of(&GPIO_CONTROLLER_TYPE)) {
        // The sim_gpio calls below are meant for this driver's devices, so controllers with
        // another driver are left out.
        if (device_get_driver(controller) != &sim_gpio_driver || !device_is_ready(controller)) continue;
        GpioControllerRow row {text_or(controller->name, "-"), {}};
        for (uint8_t pin = 0; pin < SIM_GPIO_PIN_COUNT; pin++) {
            bool high = false;
            uint16_t flags = 0;
            if (sim_gpio_get_level(controller, pin, &high) != ERROR_NONE ||
                sim_gpio_get_flags(controller, pin, &flags) != ERROR_NONE) {
                // A pin that can't be read is skipped, so an entry's place in the list need not
                // equal its pin number.
                continue;
            }
            row.pins.push_back({pin, (flags & GPIO_FLAG_OUTPUT) != 0, (flags & GPIO_FLAG_INPUT) != 0, high,
                                pin_user(controller, pin, all)});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<WifiRow> read_wifi() {
    std::vector<WifiRow> rows;
    for (Device* wifi : devices_of(&WIFI_TYPE)) {
        // The "?" texts remain when the device is not ready or a state query fails.
        WifiRow row {text_or(wifi->name, "-"), "?", "?", "", "", 0, false, 0, {}};
        WifiRadioState radio = WIFI_RADIO_STATE_OFF;
        WifiStationState station = WIFI_STATION_STATE_DISCONNECTED;
        if (device_is_ready(wifi)) {
            if (wifi_get_radio_state(wifi, &radio) == ERROR_NONE) row.radio = radio_text(radio);
            if (wifi_get_station_state(wifi, &station) == ERROR_NONE) row.station = station_text(station);
            row.is_scanning = wifi_is_scanning(wifi);
            // `station` starts as disconnected, so a failed state query also skips the connection
            // details. Each detail is read separately, and one failure leaves the others in place.
            if (station == WIFI_STATION_STATE_CONNECTED) {
                char ssid[WIFI_SSID_BUFFER_SIZE] {};
                char address[WIFI_IPV4_ADDRESS_BUFFER_SIZE] {};
                int32_t rssi = 0;
                if (wifi_station_get_target_ssid(wifi, ssid) == ERROR_NONE) row.ssid = ssid;
                if (wifi_station_get_ipv4_address(wifi, address) == ERROR_NONE) row.address = address;
                if (wifi_station_get_rssi(wifi, &rssi) == ERROR_NONE) row.rssi = rssi;
            }
        }
        ScanRecord& scan = last_scan();
        {
            // The lock covers only the copy out of the record; the driver calls above run without
            // it.
            std::lock_guard<std::mutex> guard(scan.mutex);
            // Only the device scanned last matches. Other Wi-Fi devices show 0 scans and no
            // networks, even if they were scanned earlier.
            if (scan.wifi == row.name) {
                row.scans = scan.scans;
                row.networks = scan.networks;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TaskRow> read_tasks() {
    std::vector<TaskRow> rows;
    // uxTaskGetSystemState fills nothing and returns 0 when the array is too small. The four spare
    // places allow for tasks created between the two calls: with 12 tasks counted there is room
    // for 16.
    const UBaseType_t room = uxTaskGetNumberOfTasks() + 4;
    std::vector<TaskStatus_t> statuses(room);
    const UBaseType_t count = uxTaskGetSystemState(statuses.data(), room, nullptr);
    for (UBaseType_t index = 0; index < count; index++) {
        const TaskStatus_t& status = statuses[index];
        // The high water mark is the least free stack the task has had so far, so a small number
        // means it came close to its limit.
        rows.push_back({text_or(status.pcTaskName, "?"), task_state_text(status.eCurrentState),
                        static_cast<uint32_t>(status.uxCurrentPriority),
                        static_cast<uint32_t>(status.usStackHighWaterMark), task_load_permille(status.xHandle)});
    }
    return rows;
}

std::vector<ServiceRow> read_services() {
    std::vector<ServiceRow> rows;
    for (const std::string& id : service_ids) {
        // The state is asked for anew on each call; only the ids are stored.
        rows.push_back({id, service_state_text(service_manager_get_state(id.c_str()))});
    }
    return rows;
}

void set_board_services(std::vector<std::string> ids) {
    service_ids = std::move(ids);
}

// Returns a reference to the stored list, so a later set_board_services changes what the caller
// sees.
const std::vector<std::string>& board_services() {
    return service_ids;
}

// Call it when a scan of `wifi` has finished. The device must be non-null and have a name, since
// the name identifies the record.
void note_wifi_scan(Device* wifi) {
    WifiApRecord records[MAX_NETWORKS] {};
    // Goes in as the capacity of `records` and comes back as the number of entries filled.
    size_t count = MAX_NETWORKS;
    std::vector<WifiNetwork> networks;
    if (wifi_get_scan_results(wifi, records, &count) == ERROR_NONE) {
        for (size_t index = 0; index < count; index++) {
            networks.push_back({records[index].ssid, records[index].rssi, records[index].channel,
                                records[index].auth_mode == 0});
        }
    }
    // The lock is taken only after the driver call, so read_wifi never waits on the driver. If the
    // results could not be read, the scan still counts and the old networks are replaced by an
    // empty list.
    ScanRecord& scan = last_scan();
    std::lock_guard<std::mutex> guard(scan.mutex);
    // The count belongs to one device: after three scans of one, the first scan of another makes
    // it 1. This must come before the name is overwritten.
    if (scan.wifi != wifi->name) scan.scans = 0;
    scan.wifi = wifi->name;
    scan.scans++;
    scan.networks = std::move(networks);
}

Device* find_sim_gpio_controller(const char* name) {
    Device* device = nullptr;
    if (device_get_by_name(name, &device) != ERROR_NONE || device == nullptr) return nullptr;
    // A device that exists but has another driver gives null as well, so a non-null result can be
    // passed to the sim_gpio calls.
    return device_get_driver(device) == &sim_gpio_driver ? device : nullptr;
}

// Takes the state as an int, so any value may arrive; an unknown one gives "?".
const char* service_state_text(int state) {
    switch (state) {
        case SERVICE_STATE_STARTING: return "starting";
        case SERVICE_STATE_STARTED: return "started";
        case SERVICE_STATE_STOPPING: return "stopping";
        case SERVICE_STATE_STOPPED: return "stopped";
    }
    return "?";
}

} // namespace board
