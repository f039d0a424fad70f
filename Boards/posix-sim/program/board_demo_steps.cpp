/*
 * Carries out the demo's visible actions on devices the caller has already found and keeps
 * referenced. The Wi-Fi action runs once through scan, choice, connect and link report, and gives
 * up at the first failure. The repeated actions keep no state between calls: the caller's step
 * number, taken modulo a table's size, selects the colour or brightness. A device that fails is
 * logged and the loop moves on to the next one, so no error reaches the caller.
 */
#include "board_demo_steps.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/power_supply.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/device_types/wifi.h"
#include "nimbra/error.h"
#include "nimbra/log.h"

namespace board_demo {

namespace {

const char* const TAG = "board_demo";

// The most networks one scan reports here.
constexpr size_t MAX_SCAN_RECORDS = 16;

struct NamedColour {
    const char* name;
    RgbColor colour;
};

// Seven colours against eight dimming stages: the same pair of colour and brightness comes back
// only after 56 steps.
constexpr NamedColour PALETTE[] = {
    {"red", {255, 0, 0}},     {"yellow", {255, 255, 0}}, {"green", {0, 255, 0}},  {"cyan", {0, 255, 255}},
    {"blue", {0, 0, 255}},    {"magenta", {255, 0, 255}}, {"white", {255, 255, 255}},
};
constexpr size_t PALETTE_SIZE = sizeof(PALETTE) / sizeof(PALETTE[0]);

// Percent of the backlight's range, down from full and back up.
constexpr uint32_t DIMMING_CYCLE[] = {100, 75, 50, 25, 10, 25, 50, 75};
constexpr size_t DIMMING_CYCLE_SIZE = sizeof(DIMMING_CYCLE) / sizeof(DIMMING_CYCLE[0]);

// The index of the strongest record; `count` is at least 1.
size_t strongest(const WifiApRecord* records, size_t count) {
    size_t best = 0;
    for (size_t index = 1; index < count; index++) {
        // Signal strengths are negative dBm, so the greater number is the stronger one. The strict
        // comparison keeps the earlier record on a tie: for -70, -48, -48 the result is index 1.
        if (records[index].rssi > records[best].rssi) best = index;
    }
    return best;
}

void log_failure(const char* what, Device* device, error_t result) {
    log_generic(LOG_LEVEL_ERROR, TAG, "%s failed on %s: %s", what, device->name, error_to_string(result));
}

} // namespace

void connect_to_strongest_network(Device* wifi, const char* password) {
    error_t result = wifi_scan(wifi);
    if (result != ERROR_NONE) return log_failure("Wi-Fi scan", wifi, result);
    WifiApRecord records[MAX_SCAN_RECORDS] {};
    // Goes in as the room in `records` and comes back as the number of records filled in.
    size_t count = MAX_SCAN_RECORDS;
    result = wifi_get_scan_results(wifi, records, &count);
    if (result != ERROR_NONE) return log_failure("Wi-Fi scan results", wifi, result);
    // strongest needs at least one record, so an empty scan has to end here.
    if (count == 0) {
        log_generic(LOG_LEVEL_WARNING, TAG, "scan found no network");
        return;
    }
    // Refers into the local array, so the network name stays valid for the connect and the log
    // lines below.
    const WifiApRecord& best = records[strongest(records, count)];
    const bool is_open = best.auth_mode == 0;
    log_generic(LOG_LEVEL_INFO, TAG, "scan found %zu networks, strongest \"%s\" (%d dBm, %s)", count, best.ssid,
                best.rssi, is_open ? "open" : "secured");
    // Only a warning: the connect is still attempted, and its result decides what happens.
    if (!is_open && password[0] == '\0') {
        log_generic(LOG_LEVEL_WARNING, TAG, "no Wi-Fi password set for a secured network");
    }
    // An open network is never handed the configured password, even when one is set.
    result = wifi_station_connect(wifi, best.ssid, is_open ? "" : password, 0);
    if (result != ERROR_NONE) return log_failure("Wi-Fi connect", wifi, result);
    char address[WIFI_IPV4_ADDRESS_BUFFER_SIZE] {};
    int32_t rssi = 0;
    // The station is already connected at this point, so missing details lower the log line to a
    // warning and do not count as a failed connect.
    if (wifi_station_get_ipv4_address(wifi, address) != ERROR_NONE || wifi_station_get_rssi(wifi, &rssi) != ERROR_NONE) {
        log_generic(LOG_LEVEL_WARNING, TAG, "connected to \"%s\", link details unavailable", best.ssid);
        return;
    }
    log_generic(LOG_LEVEL_INFO, TAG, "connected to \"%s\", address %s, %ld dBm", best.ssid, address,
                static_cast<long>(rssi));
}

void show_colour(Device* const* leds, size_t count, uint32_t step) {
    // Step 0 is red, step 6 white, and step 7 wraps to red again.
    const NamedColour& next = PALETTE[step % PALETTE_SIZE];
    for (size_t index = 0; index < count; index++) {
        const error_t result = rgb_led_set_color(leds[index], next.colour);
        if (result != ERROR_NONE) {
            log_failure("colour", leds[index], result);
            continue;
        }
        log_generic(LOG_LEVEL_INFO, TAG, "%s colour %s (%u, %u, %u)", leds[index]->name, next.name, next.colour.red,
                    next.colour.green, next.colour.blue);
    }
}

void dim_backlights(Device* const* backlights, size_t count, uint32_t step) {
    // Step 0 gives 100 %, step 4 the low point of 10 %, step 7 gives 75 %, and step 8 starts over
    // at 100 %.
    const uint32_t percent = DIMMING_CYCLE[step % DIMMING_CYCLE_SIZE];
    for (size_t index = 0; index < count; index++) {
        Device* backlight = backlights[index];
        // The percentage applies to the span between the two limits, and the lower limit is added
        // afterwards. For 0 to 255 at 75 % this is (255 * 75 + 50) / 100 = 191; for 0 to 1 at 25 %
        // it is 75 / 100 = 0, which is off. Adding 50 before the division does the rounding.
        const uint32_t low = backlight_get_min_brightness(backlight);
        const uint32_t high = backlight_get_max_brightness(backlight);
        // Rounded to the nearest level, so an on/off backlight is on from 50 %.
        const auto brightness = static_cast<uint8_t>(low + ((high - low) * percent + 50) / 100);
        const error_t result = backlight_set_brightness(backlight, brightness);
        if (result != ERROR_NONE) {
            log_failure("brightness", backlight, result);
            continue;
        }
        log_generic(LOG_LEVEL_INFO, TAG, "%s brightness %u of %lu (%lu %%)", backlight->name, brightness,
                    static_cast<unsigned long>(high), static_cast<unsigned long>(percent));
    }
}

void read_battery(Device* power_supply) {
    int32_t millivolts = 0;
    int32_t percent = 0;
    error_t result = power_supply_get_property(power_supply, POWER_SUPPLY_PROPERTY_VOLTAGE, &millivolts);
    // The charge is read only if the voltage was, so one check below covers both calls and a
    // half-finished reading is never logged.
    if (result == ERROR_NONE) {
        result = power_supply_get_property(power_supply, POWER_SUPPLY_PROPERTY_CAPACITY, &percent);
    }
    if (result != ERROR_NONE) return log_failure("battery reading", power_supply, result);
    log_generic(LOG_LEVEL_INFO, TAG, "battery %ld mV, %ld %%", static_cast<long>(millivolts),
                static_cast<long>(percent));
}

} // namespace board_demo
