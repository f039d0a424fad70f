// The handlers read and change the board through the device-type functions
// and the service manager, as any program on the board would; the GPIO
// inputs are driven through the simulated controller's probe.
#include "board_operations.h"

#include "board_state.h"
#include "log_tee.h"
#include "stop_request.h"

#include "sim_gpio_controller.h"

#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/device_types/wifi.h"
#include "nimbra/error.h"
#include "nimbra/log.h"
#include "nimbra/service/service_manager.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace board {

namespace {

const char* const TAG = "board_view";

// Ties the level word a user types to the letter that log_tee_set_level takes.
struct LevelName {
    const char* name;
    char letter;
};

// Used both to parse the "log" command and to offer its completions, so a level added to this
// table shows up in both.
constexpr LevelName LEVELS[] = {
    {"error", 'E'}, {"warning", 'W'}, {"info", 'I'}, {"debug", 'D'}, {"verbose", 'V'},
};

CommandResult done(std::string text) {
    return {true, std::move(text)};
}

// Declared early because refuse needs it, while its definition comes after the handlers.
const BoardOperation* find_operation(const std::string& name);

// A one-line error and the operation's usage.
CommandResult refuse(const char* operation, const std::string& why) {
    // The name is normally a literal from the handler itself. One that is not in the table just
    // leaves the usage line out.
    const BoardOperation* found = find_operation(operation);
    return {false, "error: " + why + "\n" + (found != nullptr ? usage_of(*found) : std::string())};
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // Holds 255 characters and the null; vsnprintf cuts anything longer. It is meant for single
    // lines, and longer answers are joined from several calls.
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// A whole decimal number from `low` to `high`.
bool parse_number(const std::string& text, long low, long high, long* value) {
    // strtol would accept leading blanks and a sign, so the first character must be a digit: "-5",
    // "+5" and " 5" are all refused. The length limit turns away very long input before it is
    // converted.
    if (text.empty() || text.size() > 10 || (text[0] < '0' || text[0] > '9')) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The end pointer catches trailing text: "12x" stops at the x and is refused. Leading zeros
    // pass, so "007" is 7. The caller's value is written only after every check has passed.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// The started device of `type` named `name`, or null with *why set.
Device* find_device(const std::string& name, const DeviceType* type, std::string* why) {
    Device* device = nullptr;
    if (device_get_by_name(name.c_str(), &device) != ERROR_NONE || device == nullptr) {
        *why = "no device named '" + name + "'";
        return nullptr;
    }
    // A null type would accept a device of any kind. Types are compared by address, as each kind
    // has one descriptor object.
    if (type != nullptr && device_get_type(device) != type) {
        *why = "'" + name + "' is not " + (type == &RGB_LED_TYPE ? "an RGB LED" : std::string("a ") + type->name);
        return nullptr;
    }
    if (!device_is_ready(device)) {
        *why = "'" + name + "' is not started";
        return nullptr;
    }
    return device;
}

std::string device_line(const DeviceRow& row) {
    return format("%-26s %-15s %-26s %-7s %s\n", row.name.c_str(), row.type.c_str(), row.driver.c_str(),
                  row.is_started ? "started" : "stopped", row.parent.c_str());
}

// Without an argument every operation is listed; with one, only the operation of that exact name.
CommandResult help(const Arguments& arguments) {
    std::string text;
    for (const BoardOperation& operation : board_operations()) {
        if (!arguments.empty() && arguments[0] != operation.name) continue;
        // The space is added only when there are arguments, so "led" shows as "led NAME R G B" and
        // "tasks" has no trailing blank.
        std::string call = std::string(operation.name) + (operation.arguments[0] != '\0' ? " " : "") +
                           operation.arguments;
        text += format("  %-26s %s\n", call.c_str(), operation.help);
    }
    // The table is not empty, so no text means that a name was given and not found; reading the
    // first argument is therefore valid.
    if (text.empty()) return refuse("help", "no command named '" + arguments[0] + "'");
    return done(text);
}

CommandResult devices(const Arguments&) {
    std::string text;
    for (const DeviceRow& row : read_devices()) text += device_line(row);
    return done(text);
}

// Shows the colour and then what each channel really outputs. A period other than 0 marks a PWM
// channel, shown as duty over period, such as "duty 500/1000"; a period of 0 marks a plain pin,
// shown as high or low.
std::string led_text(const LedRow& led) {
    std::string text = format("%s colour (%u, %u, %u)", led.name.c_str(), led.red, led.green, led.blue);
    for (const LedChannel& channel : led.channels) {
        text += channel.period != 0 ? format(", %s duty %lu/%lu", channel.source.c_str(),
                                             static_cast<unsigned long>(channel.duty),
                                             static_cast<unsigned long>(channel.period))
                                    : format(", %s %s", channel.source.c_str(), channel.is_high ? "high" : "low");
    }
    return text + "\n";
}

// Finds the row by name, then adds the lines of each kind of state that has a row of the same
// name. A device of another kind, or one that cannot be read, still gets the five general lines.
CommandResult device(const Arguments& arguments) {
    const std::string& name = arguments[0];
    for (const DeviceRow& row : read_devices()) {
        if (row.name != name) continue;
        std::string text = format("name %s\ntype %s\ndriver %s\nstate %s\nparent %s\n", row.name.c_str(),
                                  row.type.c_str(), row.driver.c_str(), row.is_started ? "started" : "stopped",
                                  row.parent.c_str());
        for (const LedRow& led : read_leds()) {
            if (led.name == name && led.is_read) text += led_text(led);
        }
        for (const BacklightRow& backlight : read_backlights()) {
            if (backlight.name == name && backlight.is_read) {
                text += format("brightness %lu (%lu to %lu)\n", static_cast<unsigned long>(backlight.level),
                               static_cast<unsigned long>(backlight.min), static_cast<unsigned long>(backlight.max));
            }
        }
        for (const BatteryRow& battery : read_batteries()) {
            if (battery.name == name && battery.is_read) {
                text += format("voltage %ld mV\ncharge %ld %%\n", static_cast<long>(battery.millivolts),
                               static_cast<long>(battery.percent));
            }
        }
        for (const WifiRow& wifi : read_wifi()) {
            if (wifi.name == name) {
                text += "radio " + wifi.radio + "\nstation " + wifi.station +
                        (wifi.ssid.empty() ? "" : " to \"" + wifi.ssid + "\" " + wifi.address) + "\n";
            }
        }
        return done(text);
    }
    return refuse("device", "no device named '" + name + "'");
}

CommandResult led(const Arguments& arguments) {
    std::string why;
    Device* device = find_device(arguments[0], &RGB_LED_TYPE, &why);
    if (device == nullptr) return refuse("led", why);
    long channels[3] = {};
    // All three levels are parsed before the LED is touched, so one bad level leaves the old
    // colour in place. Argument 0 is the name, so the levels are arguments 1 to 3.
    for (size_t index = 0; index < 3; index++) {
        if (!parse_number(arguments[index + 1], 0, 255, &channels[index])) {
            return refuse("led", "'" + arguments[index + 1] + "' is not a level from 0 to 255");
        }
    }
    const RgbColor colour {static_cast<uint8_t>(channels[0]), static_cast<uint8_t>(channels[1]),
                           static_cast<uint8_t>(channels[2])};
    const error_t result = rgb_led_set_color(device, colour);
    if (result != ERROR_NONE) return refuse("led", arguments[0] + ": " + error_to_string(result));
    log_generic(LOG_LEVEL_INFO, TAG, "%s colour (%u, %u, %u)", device->name, colour.red, colour.green, colour.blue);
    return done(format("%s colour (%u, %u, %u)\n", device->name, colour.red, colour.green, colour.blue));
}

CommandResult backlight(const Arguments& arguments) {
    std::string why;
    Device* device = find_device(arguments[0], &BACKLIGHT_TYPE, &why);
    if (device == nullptr) return refuse("backlight", why);
    // The limits come from the device itself, so the accepted range, and the one named in the
    // refusal, can differ from one backlight to another.
    const long low = backlight_get_min_brightness(device);
    const long high = backlight_get_max_brightness(device);
    long level = 0;
    if (!parse_number(arguments[1], low, high, &level)) {
        return refuse("backlight", format("'%s' is not a level from %ld to %ld", arguments[1].c_str(), low, high));
    }
    const error_t result = backlight_set_brightness(device, static_cast<uint8_t>(level));
    if (result != ERROR_NONE) return refuse("backlight", arguments[0] + ": " + error_to_string(result));
    log_generic(LOG_LEVEL_INFO, TAG, "%s brightness %ld", device->name, level);
    return done(format("%s brightness %ld of %ld\n", device->name, level, high));
}

// A battery that cannot be read still gets a line, so empty text means there is no battery at all.
CommandResult battery(const Arguments&) {
    std::string text;
    for (const BatteryRow& row : read_batteries()) {
        text += row.is_read ? format("%s %ld mV, %ld %%\n", row.name.c_str(), static_cast<long>(row.millivolts),
                                     static_cast<long>(row.percent))
                            : row.name + " unreadable\n";
    }
    if (text.empty()) return refuse("battery", "the board has no battery");
    return done(text);
}

// With two arguments it reads the pin. With a third it first drives the pin and then goes through
// the same reading, so the answer shows the level the controller reports and not merely the one
// asked for.
CommandResult gpio(const Arguments& arguments) {
    Device* controller = find_sim_gpio_controller(arguments[0].c_str());
    if (controller == nullptr) return refuse("gpio", "no simulated GPIO controller named '" + arguments[0] + "'");
    long pin = 0;
    // Pins count from 0, so the highest is one below the pin count. The check also comes before
    // the number is narrowed to a byte.
    if (!parse_number(arguments[1], 0, SIM_GPIO_PIN_COUNT - 1, &pin)) {
        return refuse("gpio", format("'%s' is not a pin from 0 to %d", arguments[1].c_str(), SIM_GPIO_PIN_COUNT - 1));
    }
    const auto index = static_cast<uint8_t>(pin);
    if (arguments.size() == 3) {
        long level = 0;
        if (!parse_number(arguments[2], 0, 1, &level)) {
            return refuse("gpio", "'" + arguments[2] + "' is not a level (0 or 1)");
        }
        const error_t result = sim_gpio_set_input_level(controller, index, level == 1);
        // Singled out so that the user learns why an output pin cannot be driven; other errors
        // show their general text.
        if (result == ERROR_INVALID_STATE) {
            return refuse("gpio", format("%s pin %ld is an output; only inputs can be driven", controller->name, pin));
        }
        if (result != ERROR_NONE) return refuse("gpio", error_to_string(result));
        log_generic(LOG_LEVEL_INFO, TAG, "%s pin %ld driven %s", controller->name, pin, level == 1 ? "high" : "low");
    }
    bool high = false;
    uint16_t flags = 0;
    if (sim_gpio_get_level(controller, index, &high) != ERROR_NONE ||
        sim_gpio_get_flags(controller, index, &flags) != ERROR_NONE) {
        return refuse("gpio", std::string(controller->name) + " cannot be read");
    }
    // Output is tested first, so a pin with both flags is called an output. A pin with neither is
    // "unused".
    const char* direction = (flags & GPIO_FLAG_OUTPUT) != 0 ? "output" : (flags & GPIO_FLAG_INPUT) != 0 ? "input" : "unused";
    return done(format("%s pin %ld %s %s\n", controller->name, pin, direction, high ? "high" : "low"));
}

CommandResult wifi(const Arguments& arguments) {
    if (arguments[0] != "scan") return refuse("wifi", "unknown Wi-Fi command '" + arguments[0] + "'");
    Device* radio = nullptr;
    // Takes the first started radio. The command has no argument to choose another.
    if (device_get_first_active_by_type(&WIFI_TYPE, &radio) != ERROR_NONE || radio == nullptr) {
        return refuse("wifi", "the board has no started Wi-Fi radio");
    }
    const error_t result = wifi_scan(radio);
    if (result != ERROR_NONE) {
        device_put(radio);
        return refuse("wifi", std::string(radio->name) + " scan: " + error_to_string(result));
    }
    // Recorded before read_wifi is called below, since only rows with a scan count above 0 are
    // listed.
    note_wifi_scan(radio);
    device_put(radio);
    std::string text;
    // Goes through every radio and not just the one scanned now, so a radio with an earlier scan
    // is listed as well.
    for (const WifiRow& row : read_wifi()) {
        if (row.scans == 0) continue;
        text += format("%s found %zu networks\n", row.name.c_str(), row.networks.size());
        for (const WifiNetwork& network : row.networks) {
            text += format("  %-24s %4ld dBm  channel %2ld  %s\n", network.ssid.c_str(),
                           static_cast<long>(network.rssi), static_cast<long>(network.channel),
                           network.is_open ? "open" : "secured");
        }
    }
    return done(text);
}

CommandResult tasks(const Arguments&) {
    // The widths match those of the rows below. The CPU column is 6 wide: four places, a point and
    // one digit.
    std::string text = format("%-16s %-10s %8s %10s %6s\n", "name", "state", "priority", "stack free", "cpu %");
    for (const TaskRow& row : read_tasks()) {
        text += format("%-16s %-10s %8lu %10lu %4lu.%lu\n", row.name.c_str(), row.state.c_str(),
                       static_cast<unsigned long>(row.priority), static_cast<unsigned long>(row.stack_high_water_words),
                       static_cast<unsigned long>(row.cpu_permille / 10), static_cast<unsigned long>(row.cpu_permille % 10));
    }
    return done(text);
}

CommandResult services(const Arguments&) {
    std::string text;
    for (const ServiceRow& row : read_services()) text += format("%-20s %s\n", row.id.c_str(), row.state.c_str());
    return done(text);
}

// Limits "start" and "stop" to the services that board_services names. Any other id is refused
// before the service manager is asked.
bool is_board_service(const std::string& id) {
    for (const std::string& known : board_services()) {
        if (known == id) return true;
    }
    return false;
}

CommandResult start(const Arguments& arguments) {
    if (!is_board_service(arguments[0])) return refuse("start", "no service named '" + arguments[0] + "'");
    const error_t result = service_manager_start(arguments[0].c_str());
    if (result != ERROR_NONE) return refuse("start", arguments[0] + ": " + error_to_string(result));
    return done("started " + arguments[0] + "\n");
}

CommandResult stop(const Arguments& arguments) {
    if (!is_board_service(arguments[0])) return refuse("stop", "no service named '" + arguments[0] + "'");
    const error_t result = service_manager_stop(arguments[0].c_str());
    // The id is already known to be one of the board's, so "not found" from the manager is
    // reported as a service that is not running.
    if (result == ERROR_NOT_FOUND) return refuse("stop", arguments[0] + " is not running");
    if (result != ERROR_NONE) return refuse("stop", arguments[0] + ": " + error_to_string(result));
    return done("stopped " + arguments[0] + "\n");
}

// Looks the word up by exact match and passes on its letter. An unknown word changes nothing and
// is answered with the list of levels.
CommandResult log_level(const Arguments& arguments) {
    for (const LevelName& level : LEVELS) {
        if (arguments[0] == level.name) {
            log_tee_set_level(level.letter);
            return done(std::string("log level ") + level.name + "\n");
        }
    }
    return refuse("log", "'" + arguments[0] + "' is not a level (error, warning, info, debug, verbose)");
}

CommandResult exit_board(const Arguments&) {
    // Only asks for the stop and returns, so the caller still gets its answer.
    request_stop();
    return done("stopping the board\n");
}

// Matches the whole name, with no abbreviations. The pointer stays valid for the rest of the
// program because the table is a constant static.
const BoardOperation* find_operation(const std::string& name) {
    for (const BoardOperation& operation : board_operations()) {
        if (name == operation.name) return &operation;
    }
    return nullptr;
}

// Splits at runs of blanks, tabs and line ends, so "  led  led-pwm 255 0 0" gives five words.
// There is no quoting, so an argument cannot contain a space. A blank line gives no words.
Arguments split_words(const std::string& line) {
    Arguments words;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos) break;
        const size_t end = line.find_first_of(" \t\r\n", at);
        // A word that runs to the end of the line has no separator after it and is taken whole;
        // the loop then ends.
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end;
    }
    return words;
}

std::string command_list() {
    std::string list;
    for (const BoardOperation& operation : board_operations()) list += std::string(list.empty() ? "" : ", ") + operation.name;
    return list;
}

} // namespace

const std::vector<BoardOperation>& board_operations() {
    // Built once, on the first call. The two numbers are the least and most arguments a command
    // takes, and the handlers index their arguments on the strength of them, so they must agree
    // with the handler. The argument text is more than help: completions_after splits it into
    // words and chooses its offers by them, so a renamed placeholder changes completion too.
    static const std::vector<BoardOperation> table = {
        {"help", "[COMMAND]", "list the commands, or show one", 0, 1, help},
        {"devices", "", "the device tree: name, type, driver, state, parent", 0, 0, devices},
        {"device", "NAME", "one device and what it shows", 1, 1, device},
        {"led", "NAME R G B", "set an RGB LED's colour, each level 0 to 255", 4, 4, led},
        {"backlight", "NAME LEVEL", "set a backlight's brightness", 2, 2, backlight},
        {"battery", "", "the battery's voltage and charge", 0, 0, battery},
        {"gpio", "NAME PIN [0|1]", "read a pin, or drive an input pin low or high", 2, 3, gpio},
        {"wifi", "scan", "scan for Wi-Fi networks and list them", 1, 1, wifi},
        {"tasks", "", "the RTOS tasks: state, priority, free stack, CPU share", 0, 0, tasks},
        {"services", "", "the board's services and their states", 0, 0, services},
        {"start", "ID", "start a service", 1, 1, start},
        {"stop", "ID", "stop a service", 1, 1, stop},
        {"log", "LEVEL", "show log lines up to LEVEL: error, warning, info, debug, verbose", 1, 1, log_level},
        {"exit", "", "stop the board and end the program", 0, 0, exit_board},
    };
    return table;
}

std::string usage_of(const BoardOperation& operation) {
    return std::string("usage: ") + operation.name + (operation.arguments[0] != '\0' ? " " : "") + operation.arguments +
           "\n";
}

// Splits the line, finds the operation, checks the argument count and calls the handler. Every
// failure comes back as a result whose text starts with "error:".
CommandResult run_board_command(const std::string& line) {
    const Arguments words = split_words(line);
    // A blank line succeeds with no output.
    if (words.empty()) return done("");
    const BoardOperation* operation = find_operation(words[0]);
    if (operation == nullptr) {
        return {false, "error: unknown command '" + words[0] + "'\nusage: one of " + command_list() +
                           " (help lists them)\n"};
    }
    // The command word is dropped, so arguments[0] in a handler is the first word after it.
    const Arguments arguments(words.begin() + 1, words.end());
    // This is the only check on the count. "led led-pwm 255 0" has three arguments where four are
    // needed, so it is refused before led would read a missing one.
    if (arguments.size() < operation->min_arguments || arguments.size() > operation->max_arguments) {
        return {false, "error: wrong number of arguments for " + words[0] + "\n" + usage_of(*operation)};
    }
    return operation->handler(arguments);
}

// Copies the names out of the board, so completions_after can work from the copy without reading
// any device or service.
CompletionNames read_completion_names() {
    CompletionNames names;
    for (const DeviceRow& row : read_devices()) names.devices.push_back(row.name);
    names.services = board_services();
    return names;
}

// Gives what may follow the words already typed. After "led" the next word is position 0 of "NAME
// R G B", so device names are offered; after "led led-pwm" it is position 1, "R", which offers
// nothing. No words yet means any command name, and an unknown command gets no offers.
std::vector<std::string> completions_after(const Arguments& words, const CompletionNames& names) {
    std::vector<std::string> offered;
    if (words.empty()) {
        for (const BoardOperation& operation : board_operations()) offered.push_back(operation.name);
        return offered;
    }
    const BoardOperation* operation = find_operation(words[0]);
    if (operation == nullptr) return offered;
    const Arguments pattern = split_words(operation->arguments);
    // The command itself takes one place, hence the minus 1; words is known not to be empty at
    // this point.
    const size_t position = words.size() - 1;
    if (position >= pattern.size()) return offered;
    std::string kind = pattern[position];
    // Takes off the brackets of an optional argument, so "[0|1]" becomes "0|1" and "[COMMAND]"
    // becomes "COMMAND". The closing bracket must end the same word.
    if (kind.front() == '[') kind = kind.substr(1, kind.size() - 2);
    if (kind == "NAME") return names.devices;
    if (kind == "ID") return names.services;
    // An empty word list yields every command name, which is just what "help" takes.
    if (kind == "COMMAND") return completions_after({}, names);
    // "backlight" also calls its argument LEVEL but wants a number, so the command's name is
    // checked before level words are offered.
    if (kind == "LEVEL" && std::string(operation->name) == "log") {
        for (const LevelName& level : LEVELS) offered.push_back(level.name);
        return offered;
    }
    if (kind == "0|1") return {"0", "1"};
    // A lower-case word in the pattern is a literal to type, such as "scan" after "wifi".
    // Upper-case placeholders like PIN or R are left without offers.
    if (kind.front() >= 'a' && kind.front() <= 'z') offered.push_back(kind);
    return offered;
}

} // namespace board
