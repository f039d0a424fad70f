// Picks the first device of a type from the device registry, in the order the
// devices were added. No reference is taken on the device returned.
#pragma once

#include "nimbra/device.h"

namespace nimbra {

// The first device of `type`, started or not; null when there is none.
Device* find_first_registered(const DeviceType* type);

// The first started device of `type`; null when there is none.
Device* find_first_ready(const DeviceType* type);

} // namespace nimbra
