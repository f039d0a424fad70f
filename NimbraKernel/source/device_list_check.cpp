// A board's list is written (or generated) parents first. A list that is
// not would have a child added under a parent that is not there yet; it is
// refused whole, before anything of it is built, rather than reordered: the
// list order is the registry order, which decides the first match of every
// lookup.
#include "device_list_check.h"

#include "nimbra/log.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace nimbra {

namespace {

const char* TAG = "kernel";

constexpr size_t NOT_LISTED = static_cast<size_t>(-1);

// Where `device` first appears in the list, or NOT_LISTED.
size_t index_in(const DtsDevice* devices, const Device* device) {
    for (size_t index = 0; devices[index].device != nullptr; index++) {
        if (devices[index].device == device) return index;
    }
    return NOT_LISTED;
}

// A device on the loop that the chain of parents from `device` runs into, or
// null when the chain ends (Floyd's walk: a slow and a fast pointer meet
// inside a loop).
Device* loop_of(Device* device) {
    Device* slow = device;
    Device* fast = device;
    for (;;) {
        if (fast->parent == nullptr || fast->parent->parent == nullptr) return nullptr;
        fast = fast->parent->parent;
        slow = slow->parent;
        if (slow == fast) return slow;
    }
}

const char* name_of(const Device* device) {
    return device->name != nullptr ? device->name : "(unnamed)";
}

// One line naming the loop's devices, from the one listed first.
void log_loop(const DtsDevice* devices, Device* on_loop) {
    Device* first = on_loop;
    for (Device* device = on_loop->parent;; device = device->parent) {
        if (index_in(devices, device) < index_in(devices, first)) first = device;
        if (device == on_loop) break;
    }
    // Whole names only: a loop too long for the line ends in "...", for
    // which room is always kept.
    constexpr size_t ELLIPSIS = sizeof("...");
    char text[256];
    size_t length = 0;
    bool whole = true;
    Device* device = first;
    do {
        const size_t room = sizeof(text) - length;
        const int written = std::snprintf(text + length, room, "%s -> ", name_of(device));
        if (written < 0 || static_cast<size_t>(written) + ELLIPSIS > room) {
            whole = false;
            break;
        }
        length += static_cast<size_t>(written);
        device = device->parent;
    } while (device != first);
    if (whole && std::strlen(name_of(first)) + 1 > sizeof(text) - length) whole = false;
    std::snprintf(text + length, sizeof(text) - length, "%s", whole ? name_of(first) : "...");
    log_generic(LOG_LEVEL_ERROR, TAG, "kernel_init: devices in a parent cycle: %s", text);
}

} // namespace

bool device_list_is_sound(const DtsDevice* devices) {
    for (size_t index = 0; devices[index].device != nullptr; index++) {
        Device* device = devices[index].device;
        if (index_in(devices, device) != index) {
            log_generic(LOG_LEVEL_ERROR, TAG, "kernel_init: device %s is listed twice", name_of(device));
            return false;
        }
        if (Device* on_loop = loop_of(device)) {
            log_loop(devices, on_loop);
            return false;
        }
        Device* parent = device->parent;
        if (parent == nullptr || index_in(devices, parent) < index) continue;
        if (device_is_constructed(parent) && device_is_added(parent)) continue;
        log_generic(LOG_LEVEL_ERROR, TAG,
                    index_in(devices, parent) == NOT_LISTED
                        ? "kernel_init: parent %s of device %s is neither in the list nor added"
                        : "kernel_init: parent %s of device %s comes after it in the list",
                    name_of(parent), name_of(device));
        return false;
    }
    return true;
}

} // namespace nimbra
