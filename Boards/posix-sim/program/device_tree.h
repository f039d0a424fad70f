// Prints the devices of the registry, one line each, in the order they were
// added: name, compatible string, driver, "started" or "stopped", parent.
#pragma once

#include "nimbra/kernel_init.h"

#include <cstdio>

namespace board {

// A device on `list` shows the list's compatible string; any other (a child
// a driver made) shows its driver's first one. "-" stands for none.
void print_device_tree(const DtsDevice* list, std::FILE* out);

} // namespace board
