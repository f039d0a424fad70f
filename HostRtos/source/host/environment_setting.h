// Settings the host RTOS reads from the environment when the scheduler
// starts. A value that is set but not one the setting accepts stops the
// program at once with one line naming the variable, the value and what is
// accepted, rather than running with a guess.
#pragma once

#include <cstdint>

namespace host_rtos {

// The variable's value, or nullptr when it is unset or empty.
const char* environment_setting(const char* name);

// Prints "host RTOS: NAME=VALUE is not accepted: ACCEPTED" on stderr and ends
// the process with status 1.
[[noreturn]] void refuse_environment_setting(const char* name, const char* value, const char* accepted);

// A whole decimal number from 0 to `max` (digits only), or `fallback` when
// the variable is unset or empty. `unit` says what the number counts.
uint64_t unsigned_environment_setting(const char* name, uint64_t max, uint64_t fallback, const char* unit);

} // namespace host_rtos
