// Ctrl-C and SIGTERM as a request to stop, which the main task polls. The
// handler only sets a flag; it is installed with SA_RESETHAND, so a second
// signal ends the process the default way if stopping hangs.
#pragma once

namespace board {

// Installs the handler for SIGINT and SIGTERM. False when that fails.
bool install_stop_request_handler();

bool is_stop_requested();

// Asks for the same stop as a signal (the console's exit and end of input).
void request_stop();

} // namespace board
