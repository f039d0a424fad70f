/*
 * Builds the page's JSON from the board's state records and turns a finished message into text.
 * Each builder walks its rows in order and copies the fields under short keys, sharing no state,
 * so they can run in any order. Lists start as Json::array(), so no rows gives [] where a default
 * Json would give null. The page finds the values by these keys, so a renamed key must change
 * there too.
 */
#include "board_state_json.h"

namespace board {

std::string json_text(const Json& value) {
    // Indent -1 keeps the text on one line, and false leaves valid UTF-8 unescaped. The library's
    // default handler is strict and would throw on an invalid byte.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json devices_json(const std::vector<DeviceRow>& rows) {
    Json json = Json::array();
    for (const DeviceRow& row : rows) {
        json.push_back({{"name", row.name}, {"type", row.type}, {"driver", row.driver},
                        {"state", row.is_started ? "started" : "stopped"}, {"parent", row.parent}});
    }
    return json;
}

Json leds_json(const std::vector<LedRow>& rows) {
    Json json = Json::array();
    for (const LedRow& row : rows) {
        Json channels = Json::array();
        for (const LedChannel& channel : row.channels) {
            Json entry = {{"source", channel.source}, {"high", channel.is_high}};
            // A period of 0 marks a GPIO pin, which goes out without duty fields. A PWM channel at
            // rest keeps them: duty 0 of period 1000 gives high false, duty 0, period 1000.
            if (channel.period != 0) {
                entry["duty"] = channel.duty;
                entry["period"] = channel.period;
            }
            channels.push_back(std::move(entry));
        }
        json.push_back({{"name", row.name}, {"read", row.is_read}, {"rgb", {row.red, row.green, row.blue}},
                        {"channels", std::move(channels)}});
    }
    return json;
}

Json backlights_json(const std::vector<BacklightRow>& rows) {
    Json json = Json::array();
    for (const BacklightRow& row : rows) {
        json.push_back({{"name", row.name}, {"read", row.is_read}, {"level", row.level}, {"min", row.min},
                        {"max", row.max}});
    }
    return json;
}

Json battery_json(const std::vector<BatteryRow>& rows, const std::deque<BatterySample>& history) {
    Json supplies = Json::array();
    for (const BatteryRow& row : rows) {
        supplies.push_back({{"name", row.name}, {"read", row.is_read}, {"mv", row.millivolts},
                            {"percent", row.percent}});
    }
    Json samples = Json::array();
    for (const BatterySample& sample : history) {
        // Three plain numbers make an array, not an object, so position carries the meaning: 5000
        // ms, 3900 mV and 80 percent go out as [5000,3900,80].
        samples.push_back({sample.at_ms, sample.millivolts, sample.percent});
    }
    return {{"supplies", std::move(supplies)}, {"history", std::move(samples)}};
}

Json gpio_json(const std::vector<GpioControllerRow>& rows) {
    Json json = Json::array();
    for (const GpioControllerRow& row : rows) {
        Json pins = Json::array();
        for (const GpioPinRow& pin : row.pins) {
            // Output wins when a pin is both: is_output with is_input gives "out", input alone
            // "in", neither "-".
            pins.push_back({{"pin", pin.pin}, {"direction", pin.is_output ? "out" : pin.is_input ? "in" : "-"},
                            {"high", pin.is_high}, {"user", pin.user}});
        }
        json.push_back({{"name", row.name}, {"pins", std::move(pins)}});
    }
    return json;
}

Json wifi_json(const std::vector<WifiRow>& rows) {
    Json json = Json::array();
    for (const WifiRow& row : rows) {
        Json networks = Json::array();
        for (const WifiNetwork& network : row.networks) {
            networks.push_back({{"ssid", network.ssid}, {"rssi", network.rssi}, {"channel", network.channel},
                                {"open", network.is_open}});
        }
        json.push_back({{"name", row.name}, {"radio", row.radio}, {"station", row.station}, {"ssid", row.ssid},
                        {"address", row.address}, {"rssi", row.rssi}, {"scanning", row.is_scanning},
                        {"scans", row.scans}, {"networks", std::move(networks)}});
    }
    return json;
}

Json tasks_json(const std::vector<TaskRow>& rows) {
    Json json = Json::array();
    for (const TaskRow& row : rows) {
        json.push_back({{"name", row.name}, {"state", row.state}, {"priority", row.priority},
                        {"stack", row.stack_high_water_words}, {"cpu", row.cpu_permille}});
    }
    return json;
}

Json services_json(const std::vector<ServiceRow>& rows) {
    Json json = Json::array();
    for (const ServiceRow& row : rows) json.push_back({{"id", row.id}, {"state", row.state}});
    return json;
}

} // namespace board
