// File-system registry: records allocated here, listed in order of addition
// under one recursive lock, and the lock-free operations that forward to each
// file system's own table.
#include "nimbra/filesystem/file_system.h"

#include "nimbra/concurrent/recursive_mutex.h"
#include "nimbra/system_event.h"

#include <FreeRTOS.h>
#include <task.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "try_append.h"

#include "nimbra/check.h"

namespace {

// Does not own the records still in it when it is destroyed at exit.
struct FileSystemsLedger {
    FileSystemsLedger() { recursive_mutex_construct(&mutex); }
    ~FileSystemsLedger() { recursive_mutex_destruct(&mutex); }
    FileSystemsLedger(const FileSystemsLedger&) = delete;
    FileSystemsLedger& operator=(const FileSystemsLedger&) = delete;

    void lock() { recursive_mutex_lock(&mutex); }
    void unlock() { recursive_mutex_unlock(&mutex); }

    // True while the calling task holds the lock. Add and remove never call
    // out, so the only way to meet one's own lock there is from inside one's
    // own iteration, where a change would break the walk. A lock held by
    // another task's iteration does not count: that caller simply waits.
    bool is_locked() {
        const TaskHandle_t holder = xSemaphoreGetMutexHolder(mutex.handle);
        return holder != nullptr && holder == xTaskGetCurrentTaskHandle();
    }

    std::vector<FileSystem*> fileSystems;
    RecursiveMutex mutex;
};

FileSystemsLedger& get_ledger() {
    // Function-local static: constructed once, thread-safely, on first use.
    static FileSystemsLedger ledger;
    return ledger;
}

void emit_with(KernelEventType type, FileSystem* fs) {
    // Subscribers read the handle from this variable while they run.
    FileSystem* const payload = fs;
    (void)system_event_emit(type, &payload, sizeof(payload));
}

} // namespace

extern "C" {

FileSystem* file_system_add(const FileSystemApi* api, void* data) {
    FileSystemsLedger& ledger = get_ledger();
    check(!ledger.is_locked());
    std::lock_guard<FileSystemsLedger> guard(ledger);
    auto* fs = new (std::nothrow) FileSystem {api, data, nullptr};
    check(fs != nullptr);
    // A list that cannot grow is out of memory as well, with the same answer.
    check(nimbra::try_append(ledger.fileSystems, fs));
    return fs;
}

void file_system_remove(FileSystem* fs) {
    check(!file_system_is_mounted(fs));
    FileSystemsLedger& ledger = get_ledger();
    check(!ledger.is_locked());
    std::lock_guard<FileSystemsLedger> guard(ledger);
    auto found = std::find(ledger.fileSystems.begin(), ledger.fileSystems.end(), fs);
    if (found == ledger.fileSystems.end()) return;
    ledger.fileSystems.erase(found);
    delete fs;
}

void file_system_for_each(void* context, bool (*callback)(FileSystem* fs, void* context)) {
    FileSystemsLedger& ledger = get_ledger();
    // Held across the callbacks: the list cannot change under the walk, and
    // the lock being recursive lets a callback walk again.
    std::lock_guard<FileSystemsLedger> guard(ledger);
    for (FileSystem* fs : ledger.fileSystems) {
        if (!callback(fs, context)) break;
    }
}

error_t file_system_mount(FileSystem* fs) {
    const error_t result = fs->api->mount(fs->data);
    if (result == ERROR_NONE) emit_with(KERNEL_EVENT_FILE_SYSTEM_MOUNTED, fs);
    return result;
}

error_t file_system_unmount(FileSystem* fs) {
    const error_t result = fs->api->unmount(fs->data);
    if (result == ERROR_NONE) emit_with(KERNEL_EVENT_FILE_SYSTEM_UNMOUNTED, fs);
    return result;
}

bool file_system_is_mounted(FileSystem* fs) {
    return fs->api->is_mounted(fs->data);
}

error_t file_system_get_path(FileSystem* fs, char* path, size_t pathSize) {
    return fs->api->get_path(fs->data, path, pathSize);
}

void file_system_set_owner(FileSystem* fs, void* owner) {
    fs->owner = owner;
}

void* file_system_get_owner(FileSystem* fs) {
    return fs->owner;
}

} // extern "C"
