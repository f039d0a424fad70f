// The exit status once standard output has been written: the device tree,
// the usage and the log all go there, and a write that failed (a full disk,
// a closed pipe) must not end in a status that says all went well.
#pragma once

namespace board {

// `status` when everything written to standard output reached it. Otherwise
// one line on standard error, naming `program`, and 1 in place of a 0.
int exit_status_after_output(const char* program, int status);

} // namespace board
