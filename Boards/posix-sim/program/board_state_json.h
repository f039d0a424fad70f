// The board's state records as the JSON that the page reads, one function
// per section.
#pragma once

#include "board_state.h"

#include <deque>
#include <string>

namespace board {

std::string devices_json(const std::vector<DeviceRow>& rows);
std::string leds_json(const std::vector<LedRow>& rows);
std::string backlights_json(const std::vector<BacklightRow>& rows);
// The batteries now and, for the plot, the samples of the first one.
std::string battery_json(const std::vector<BatteryRow>& rows, const std::deque<BatterySample>& history);
std::string gpio_json(const std::vector<GpioControllerRow>& rows);
std::string wifi_json(const std::vector<WifiRow>& rows);
std::string tasks_json(const std::vector<TaskRow>& rows);
std::string services_json(const std::vector<ServiceRow>& rows);

} // namespace board
