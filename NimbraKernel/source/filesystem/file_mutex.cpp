// File mutex registry: lock functions registered per path, found for a path
// by the first entry in order of registration that covers it.
#include "filesystem/file_mutex_entries.h"
#include "try_append.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "nimbra/check.h"

extern "C" const FileMutex no_mutex = {nullptr, nullptr, nullptr};

namespace {

using nimbra::FileMutexEntry;
using nimbra::MutexGuard;

// `entry` covers `path` when they are equal, when `entry` is the root and
// `path` is absolute, or when `path` continues `entry` with a '/'. So /data
// covers /data/x but not /database, and /data/ covers nothing below it.
bool covers(const std::string& entry, const char* path) {
    if (entry == path) return true;
    if (entry == "/") return path[0] == '/';
    return std::strncmp(path, entry.c_str(), entry.size()) == 0 && path[entry.size()] == '/';
}

// Ticks beyond 32 bits saturate: the registered function then waits as long
// as it can, where cutting off the high bits could make the wait zero.
uint32_t to_32_bit_timeout(TickType_t timeout) {
    constexpr uint32_t LONGEST = std::numeric_limits<uint32_t>::max();
    return timeout > LONGEST ? LONGEST : static_cast<uint32_t>(timeout);
}

} // namespace

namespace nimbra {

FileMutexEntries& get_mutex_entries() {
    static FileMutexEntries mutex_entries;
    return mutex_entries;
}

} // namespace nimbra

extern "C" {

void file_mutex_register(const FileMutex* mutex, const char* path) {
    nimbra::FileMutexEntries& registry = nimbra::get_mutex_entries();
    bool is_registered = false;
    {
        MutexGuard guard(registry.lock);
        for (const FileMutexEntry& entry : registry.entries) {
            if (entry.path == path) return;
        }
        NIMBRA_TRY {
            registry.entries.push_back({path, *mutex});
            is_registered = true;
        } NIMBRA_CATCH_BAD_ALLOC {
        }
    }
    // There is no status to report a full heap with: the process ends cleanly.
    check(is_registered);
}

FileMutex file_mutex_get(const char* path) {
    nimbra::FileMutexEntries& registry = nimbra::get_mutex_entries();
    MutexGuard guard(registry.lock);
    for (const FileMutexEntry& entry : registry.entries) {
        if (covers(entry.path, path)) return entry.mutex;
    }
    return no_mutex;
}

void file_mutex_lock(const FileMutex* mutex) {
    if (mutex->lock != nullptr) mutex->lock();
}

bool file_mutex_try_lock(const FileMutex* mutex, TickType_t timeout) {
    if (mutex->try_lock == nullptr) return true;
    return mutex->try_lock(to_32_bit_timeout(timeout));
}

void file_mutex_unlock(const FileMutex* mutex) {
    if (mutex->unlock != nullptr) mutex->unlock();
}

} // extern "C"
