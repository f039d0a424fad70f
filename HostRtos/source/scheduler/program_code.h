// Where the program's own code lies, for the preemption signal's safe points
// (preemption.cpp): the executable's code segments, less a sanitizer runtime
// linked into the executable itself.
#pragma once

#include <stdint.h>

namespace host_rtos {

// Finds the ranges once, before any task runs. False when the program's own
// code cannot be told apart (a linked-in sanitizer runtime in a program
// without a symbol table): then no point is safe.
bool find_program_code();

// True when pc lies in the program's own code. Safe in a signal handler.
bool is_program_code(uintptr_t pc);

} // namespace host_rtos
