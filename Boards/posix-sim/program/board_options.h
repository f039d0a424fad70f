// The command line of nimbra-posix-board.
#pragma once

#include <cstdint>
#include <string>

namespace board {

struct BoardOptions {
    // Boot, print the device tree and exit.
    bool list_devices = false;
    // Run the host RTOS on its virtual clock (for tests).
    bool virtual_clock = false;
    // Stop after this many seconds; 0 runs until SIGINT or SIGTERM.
    uint32_t seconds = 0;
    bool help = false;
    // --shell: the console on standard input.
    bool shell = false;
    // --web PORT: the page on 127.0.0.1:PORT (0: any free port).
    bool web = false;
    uint16_t web_port = 0;
};

struct ParseResult {
    bool ok = false;
    BoardOptions options;
    // Why the command line was refused, when not ok.
    std::string error;
};

ParseResult parse_options(int argc, char** argv);

// The usage text, ending with a newline.
std::string usage(const char* program);

} // namespace board
