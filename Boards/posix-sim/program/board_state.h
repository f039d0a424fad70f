// What the board view shows, read from the device registry, the drivers,
// the RTOS and the service manager: one snapshot per call, in records that
// the console prints as text and the page receives as JSON. Call from a task
// (the reads take kernel locks).
#pragma once

#include "nimbra/device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace board {

struct DeviceRow {
    std::string name;
    std::string type;
    std::string driver;
    bool is_started;
    std::string parent;
};

// A level on a pin of a GPIO controller, or a PWM channel's duty.
struct LedChannel {
    std::string source; // "gpio0 pin 2" or "pwm1"
    bool is_high;       // GPIO: the pin's level; PWM: duty above 0
    uint32_t duty;      // PWM only
    uint32_t period;    // PWM only; 0 for a GPIO pin
};

struct LedRow {
    std::string name;
    bool is_read;
    uint8_t red, green, blue;
    std::vector<LedChannel> channels; // red, green, blue, when the driver is known
};

struct BacklightRow {
    std::string name;
    bool is_read;
    uint32_t level, min, max;
};

struct BatterySample {
    uint32_t at_ms;
    int32_t millivolts;
    int32_t percent;
};

struct BatteryRow {
    std::string name;
    bool is_read;
    int32_t millivolts;
    int32_t percent;
};

struct GpioPinRow {
    uint8_t pin;
    bool is_output;
    bool is_input; // configured as an input; a pin that is neither may be driven from outside too
    bool is_high;
    std::string user; // the device of the board that holds the pin, or ""
};

struct GpioControllerRow {
    std::string name;
    std::vector<GpioPinRow> pins;
};

struct WifiNetwork {
    std::string ssid;
    int32_t rssi;
    int32_t channel;
    bool is_open;
};

struct WifiRow {
    std::string name;
    std::string radio;
    std::string station;
    std::string ssid;
    std::string address;
    int32_t rssi;
    bool is_scanning;
    uint32_t scans; // scans asked through the board view
    std::vector<WifiNetwork> networks; // of the last such scan
};

struct TaskRow {
    std::string name;
    std::string state;
    uint32_t priority;
    uint32_t stack_high_water_words;
    uint32_t cpu_permille; // share of the last second, from task_load
};

struct ServiceRow {
    std::string id;
    std::string state;
};

std::vector<DeviceRow> read_devices();
std::vector<LedRow> read_leds();
std::vector<BacklightRow> read_backlights();
std::vector<BatteryRow> read_batteries();
std::vector<GpioControllerRow> read_gpio_controllers();
std::vector<WifiRow> read_wifi();
std::vector<TaskRow> read_tasks();
std::vector<ServiceRow> read_services();

// The services that the board view lists (the manager has no list of its
// own); set once before the view starts.
void set_board_services(std::vector<std::string> ids);
const std::vector<std::string>& board_services();

// Records a scan asked through the board view on `wifi`, with its results.
void note_wifi_scan(Device* wifi);

// A simulated GPIO controller by name, or null.
Device* find_sim_gpio_controller(const char* name);

// The text of a service state, "started", "stopped", ...
const char* service_state_text(int state);

} // namespace board
