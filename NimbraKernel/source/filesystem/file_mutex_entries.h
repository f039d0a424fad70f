// Kernel-private: the registered file mutexes, in order of registration.
// Only the file mutex unit and the tests that restore the list include it.
#pragma once

#include "nimbra/concurrent/mutex.h"
#include "nimbra/filesystem/file_mutex.h"

#include <string>
#include <vector>

namespace nimbra {

struct FileMutexEntry {
    std::string path;
    FileMutex mutex;
};

// The list and the lock that guards it. Entries are never removed.
struct FileMutexEntries {
    FileMutexEntries() { mutex_construct(&lock); }
    ~FileMutexEntries() { mutex_destruct(&lock); }
    FileMutexEntries(const FileMutexEntries&) = delete;
    FileMutexEntries& operator=(const FileMutexEntries&) = delete;

    std::vector<FileMutexEntry> entries;
    Mutex lock;
};

// The one list, created on first use (also from another unit's static
// initialisation) and destroyed at process exit.
FileMutexEntries& get_mutex_entries();

} // namespace nimbra
