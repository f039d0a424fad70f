// The board's console on standard input (--shell): one command of the board
// operations per line. On a terminal, line editing, history and completion
// come from libedit; from a pipe or a file, plain lines are read. Answers
// and errors go to standard output beside the log. End of input or "exit"
// asks the board to stop.
#pragma once

#include "board_operations.h"

namespace board {

// Starts the console's thread; false when it cannot be made. `names` are
// what completion offers for device names and service ids. Call once, with
// the bridge and the log tee running.
bool shell_start(const CompletionNames& names);

// Ends the console (its terminal set back as it was) and joins its thread.
void shell_stop();

} // namespace board
