// The board view's own RTOS task ("board_view"), through which the faces
// reach the board. The console's reader and the web server's threads are
// not tasks and may not call the kernel, which blocks on RTOS locks: they
// hand each command line to this task and wait for its answer. While a page
// watches (board_feed_watchers() > 0) the task also reads the board's state
// every BRIDGE_REFRESH_MS and after each command, and publishes the sections
// that changed to the feed.
#pragma once

#include "board_operations.h"

#include <string>

namespace board {

constexpr unsigned BRIDGE_REFRESH_MS = 20;

// Creates the task; false when it cannot be made. Call from a task, once.
bool board_bridge_start();

// Ends the task after the command it runs; commands handed in later are
// answered with an error. Call from a task; returns once the task is gone.
void board_bridge_stop();

// Makes the task read and publish the state now (a page has connected).
// Any thread.
void board_bridge_wake();

// Runs `line` on the board's task and waits for the answer. Any thread that
// is not an RTOS task. Gives an error result when the task does not run or
// has more commands waiting than it keeps.
CommandResult board_bridge_run(const std::string& line);

} // namespace board
