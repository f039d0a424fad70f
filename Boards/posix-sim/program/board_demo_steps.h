// The actions of the board's demo service, one device kind each. Every
// action logs what it did under "board_demo" and reports failures in the log
// only: the demo goes on with the devices that work.
#pragma once

#include "nimbra/device.h"

#include <cstddef>
#include <cstdint>

namespace board_demo {

// Scans, picks the network with the strongest signal and connects to it.
// `password` is given to the radio for a secured network and never logged.
void connect_to_strongest_network(Device* wifi, const char* password);

// Shows colour number `step` of the demo's palette (wrapping) on every LED.
void show_colour(Device* const* leds, size_t count, uint32_t step);

// Sets every backlight to stage `step` (wrapping) of a dimming cycle that
// goes from full brightness down and back up, in the backlight's own range.
void dim_backlights(Device* const* backlights, size_t count, uint32_t step);

// Reads and logs the power supply's voltage and state of charge.
void read_battery(Device* power_supply);

} // namespace board_demo
