/*
 * Turns the command line into a ParseResult. parse_options walks the arguments once, hands the
 * values of --seconds and --web to strict number parsers, and returns through refuse at the first
 * problem. Rules about combinations are checked after the walk, so the order of the options does
 * not matter.
 */
#include "board_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace board {

namespace {

// About a year: enough for any run, small enough for the tick arithmetic.
constexpr unsigned long MAX_SECONDS = 366ul * 24 * 3600;

bool parse_seconds(const char* text, uint32_t* seconds) {
    // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge number, so the
    // first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good value.
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // A leftover character refuses input such as "10s". Zero is refused too, since in BoardOptions
    // it means no time limit.
    if (errno != 0 || *end != '\0' || value < 1 || value > MAX_SECONDS) return false;
    *seconds = static_cast<uint32_t>(value);
    return true;
}

// Works like parse_seconds, except that 0 is accepted and asks for any free port.
bool parse_port(const char* text, uint16_t* port) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

// The result keeps ok false and default options, so nothing parsed before the error reaches the
// caller.
ParseResult refuse(std::string error) {
    ParseResult result;
    result.error = std::move(error);
    return result;
}

} // namespace

ParseResult parse_options(int argc, char** argv) {
    ParseResult result;
    bool has_seconds = false;
    for (int index = 1; index < argc; index++) {
        const char* argument = argv[index];
        if (std::strcmp(argument, "--list-devices") == 0) {
            result.options.list_devices = true;
        } else if (std::strcmp(argument, "--virtual-clock") == 0) {
            result.options.virtual_clock = true;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            result.options.help = true;
        } else if (std::strcmp(argument, "--seconds") == 0) {
            // The next word is taken as the value whatever it is: "--seconds --web" fails in
            // parse_seconds. At the end of the line the value is null, which the parser refuses.
            const char* value = index + 1 < argc ? argv[++index] : nullptr;
            if (!parse_seconds(value, &result.options.seconds)) {
                return refuse("--seconds needs a whole number of seconds from 1 to " + std::to_string(MAX_SECONDS));
            }
            has_seconds = true;
        } else if (std::strcmp(argument, "--shell") == 0) {
            result.options.shell = true;
        } else if (std::strcmp(argument, "--web") == 0) {
            const char* value = index + 1 < argc ? argv[++index] : nullptr;
            if (!parse_port(value, &result.options.web_port)) return refuse("--web needs a port from 0 to 65535");
            result.options.web = true;
        } else {
            return refuse(std::string("unknown argument '") + argument + "'");
        }
    }
    if (has_seconds && result.options.list_devices) return refuse("--seconds and --list-devices exclude each other");
    if ((result.options.shell || result.options.web) && result.options.list_devices) {
        return refuse("--list-devices excludes --shell and --web");
    }
    result.ok = true;
    return result;
}

std::string usage(const char* program) {
    return std::string("usage: ") + program +
           " [--seconds N | --list-devices] [--virtual-clock] [--shell] [--web PORT]\n"
           "Boots the simulated POSIX board and runs its demo service until Ctrl-C.\n"
           "  --seconds N      stop after N seconds (1 or more)\n"
           "  --list-devices   boot, print the device tree and exit\n"
           "  --virtual-clock  run on the host RTOS's virtual clock (for tests)\n"
           "  --shell          a console on standard input (help lists its commands)\n"
           "  --web PORT       serve the board view on 127.0.0.1:PORT (0: any free port)\n"
           "  --help           show this text\n"
           "The Wi-Fi password for a secured network is read from NIMBRA_WIFI_PASSWORD.\n";
}

} // namespace board
