// The board's state records as the JSON that the page reads, one function
// per section, and the text of a JSON message as it goes to the page.
#pragma once

#include "board_state.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <string>

namespace board {

// Members keep the order they were added in, as the page shows them.
using Json = nlohmann::ordered_json;

// Compact JSON text; an invalid UTF-8 byte in a string (a device's name, a
// log line) becomes U+FFFD instead of failing the message.
std::string json_text(const Json& value);

Json devices_json(const std::vector<DeviceRow>& rows);
Json leds_json(const std::vector<LedRow>& rows);
Json backlights_json(const std::vector<BacklightRow>& rows);
// The batteries now and, for the plot, the samples of the first one.
Json battery_json(const std::vector<BatteryRow>& rows, const std::deque<BatterySample>& history);
Json gpio_json(const std::vector<GpioControllerRow>& rows);
Json wifi_json(const std::vector<WifiRow>& rows);
Json tasks_json(const std::vector<TaskRow>& rows);
Json services_json(const std::vector<ServiceRow>& rows);

} // namespace board
