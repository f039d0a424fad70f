// The board view: the console (--shell) and the page (--web PORT) over the
// board operations, started after the board came up and stopped before its
// services are. With neither option nothing is started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board {

struct BoardViewOptions {
    bool shell = false;
    bool web = false;
    uint16_t web_port = 0;
};

// Starts the faces asked for, listing `services` as the board's; prints the
// page's address ("board view: http://127.0.0.1:PORT/?token=...") on
// standard output. False (logged) when one cannot start; what did start is
// stopped again. Call from a task.
bool board_view_start(const BoardViewOptions& options, std::vector<std::string> services);

// Stops everything board_view_start started. Call from a task.
void board_view_stop();

} // namespace board
