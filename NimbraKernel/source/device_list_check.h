// The checks kernel_init makes on a board's device list before it constructs
// the first device of it.
#pragma once

#include "nimbra/kernel_init.h"

namespace nimbra {

// True when every device of the list appears once, no chain of parents loops,
// and every parent comes before its child or is already added. Otherwise
// false after one error line under "kernel" that names the devices at fault.
bool device_list_is_sound(const DtsDevice* devices);

} // namespace nimbra
