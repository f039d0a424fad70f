#include "board_state_json.h"

#include "board_json.h"

namespace board {

std::string devices_json(const std::vector<DeviceRow>& rows) {
    JsonWriter json;
    json.begin_array();
    for (const DeviceRow& row : rows) {
        json.begin_object().key("name").value(row.name).key("type").value(row.type).key("driver").value(row.driver);
        json.key("state").value(row.is_started ? "started" : "stopped").key("parent").value(row.parent).end_object();
    }
    return json.end_array().text();
}

std::string leds_json(const std::vector<LedRow>& rows) {
    JsonWriter json;
    json.begin_array();
    for (const LedRow& row : rows) {
        json.begin_object().key("name").value(row.name).key("read").value(row.is_read);
        json.key("rgb").begin_array().value(row.red).value(row.green).value(row.blue).end_array();
        json.key("channels").begin_array();
        for (const LedChannel& channel : row.channels) {
            json.begin_object().key("source").value(channel.source).key("high").value(channel.is_high);
            if (channel.period != 0) json.key("duty").value(channel.duty).key("period").value(channel.period);
            json.end_object();
        }
        json.end_array().end_object();
    }
    return json.end_array().text();
}

std::string backlights_json(const std::vector<BacklightRow>& rows) {
    JsonWriter json;
    json.begin_array();
    for (const BacklightRow& row : rows) {
        json.begin_object().key("name").value(row.name).key("read").value(row.is_read).key("level").value(row.level);
        json.key("min").value(row.min).key("max").value(row.max).end_object();
    }
    return json.end_array().text();
}

std::string battery_json(const std::vector<BatteryRow>& rows, const std::deque<BatterySample>& history) {
    JsonWriter json;
    json.begin_object().key("supplies").begin_array();
    for (const BatteryRow& row : rows) {
        json.begin_object().key("name").value(row.name).key("read").value(row.is_read);
        json.key("mv").value(row.millivolts).key("percent").value(row.percent).end_object();
    }
    json.end_array().key("history").begin_array();
    for (const BatterySample& sample : history) {
        json.begin_array().value(sample.at_ms).value(sample.millivolts).value(sample.percent).end_array();
    }
    return json.end_array().end_object().text();
}

std::string gpio_json(const std::vector<GpioControllerRow>& rows) {
    JsonWriter json;
    json.begin_array();
    for (const GpioControllerRow& row : rows) {
        json.begin_object().key("name").value(row.name).key("pins").begin_array();
        for (const GpioPinRow& pin : row.pins) {
            json.begin_object().key("pin").value(unsigned {pin.pin});
            json.key("direction").value(pin.is_output ? "out" : pin.is_input ? "in" : "-");
            json.key("high").value(pin.is_high).key("user").value(pin.user).end_object();
        }
        json.end_array().end_object();
    }
    return json.end_array().text();
}

std::string wifi_json(const std::vector<WifiRow>& rows) {
    JsonWriter json;
    json.begin_array();
    for (const WifiRow& row : rows) {
        json.begin_object().key("name").value(row.name).key("radio").value(row.radio).key("station").value(row.station);
        json.key("ssid").value(row.ssid).key("address").value(row.address).key("rssi").value(row.rssi);
        json.key("scanning").value(row.is_scanning).key("scans").value(row.scans).key("networks").begin_array();
        for (const WifiNetwork& network : row.networks) {
            json.begin_object().key("ssid").value(network.ssid).key("rssi").value(network.rssi);
            json.key("channel").value(network.channel).key("open").value(network.is_open).end_object();
        }
        json.end_array().end_object();
    }
    return json.end_array().text();
}

std::string tasks_json(const std::vector<TaskRow>& rows) {
    JsonWriter json;
    json.begin_array();
    for (const TaskRow& row : rows) {
        json.begin_object().key("name").value(row.name).key("state").value(row.state);
        json.key("priority").value(row.priority).key("stack").value(row.stack_high_water_words);
        json.key("cpu").value(row.cpu_permille).end_object();
    }
    return json.end_array().text();
}

std::string services_json(const std::vector<ServiceRow>& rows) {
    JsonWriter json;
    json.begin_array();
    for (const ServiceRow& row : rows) json.begin_object().key("id").value(row.id).key("state").value(row.state).end_object();
    return json.end_array().text();
}

} // namespace board
