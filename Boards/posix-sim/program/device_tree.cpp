/*
 * Prints a table of the registered devices in two phases: a walk gathers the device pointers, then
 * each one is looked up and formatted. The vector takes no references, so the devices must stay
 * registered until printing is done.
 */
#include "device_tree.h"

#include "nimbra/driver.h"

#include <vector>

namespace board {

namespace {

const char* const NONE = "-";

bool collect(Device* device, void* context) {
    static_cast<std::vector<Device*>*>(context)->push_back(device);
    return true;
}

// The board's list comes first, searched up to its entry with a null device. A device not found
// there falls back to its driver, and to "-" when it has no driver or the driver names no
// compatible string.
const char* compatible_of(Device* device, const DtsDevice* list) {
    for (const DtsDevice* entry = list; entry->device != nullptr; entry++) {
        if (entry->device == device) return entry->compatible;
    }
    Driver* driver = device_get_driver(device);
    if (driver == nullptr || driver->compatible == nullptr || driver->compatible[0] == nullptr) return NONE;
    return driver->compatible[0];
}

// Passing a null pointer to a %s conversion is undefined, so missing names are replaced first.
const char* name_or_none(const char* name) {
    return name != nullptr ? name : NONE;
}

} // namespace

void print_device_tree(const DtsDevice* list, std::FILE* out) {
    // Collected first: the walk holds the registry's lock, which the lines
    // below need no part of.
    std::vector<Device*> devices;
    device_for_each(&devices, collect);
    for (Device* device : devices) {
        Driver* driver = device_get_driver(device);
        Device* parent = device_get_parent(device);
        // The widths are minimums: a longer name pushes the later columns to the right and is not
        // cut off.
        std::fprintf(out, "%-26s %-26s %-26s %-7s %s\n", name_or_none(device->name), compatible_of(device, list),
                     driver != nullptr ? name_or_none(driver->name) : NONE,
                     device_is_ready(device) ? "started" : "stopped",
                     parent != nullptr ? name_or_none(parent->name) : NONE);
    }
}

} // namespace board
