/*
 * File systems: a process-wide registry of file systems, each an operations
 * table and an opaque data pointer supplied by its implementer, in the order
 * they were added. Through it the rest of the system enumerates, mounts and
 * unmounts file systems without knowing their implementation. Mounting and
 * unmounting are announced as system events.
 *
 * Locking: the registry's recursive lock guards the list only. It is held
 * for the whole of file_system_for_each, so the callback runs under it; the
 * callback may iterate again and call the operations from file_system_mount
 * on, but must not add or remove. Mount, unmount, is-mounted, path and owner
 * take no lock and do not check that the file system is registered: its own
 * operations do their own locking. Nothing here is logged.
 */
#ifndef NIMBRA_FILESYSTEM_FILE_SYSTEM_H
#define NIMBRA_FILESYSTEM_FILE_SYSTEM_H

#include "nimbra/error.h"

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The operations of one file system; each gets the registered data pointer. */
typedef struct FileSystemApi {
    /* Mounts the file system. */
    error_t (*mount)(void* data);
    /* Unmounts it. */
    error_t (*unmount)(void* data);
    /* Whether it is mounted now. */
    bool (*is_mounted)(void* data);
    /* Writes its path as text into `path`, a buffer of `pathSize` bytes. */
    error_t (*get_path)(void* data, char* path, size_t pathSize);
} FileSystemApi;

/* A registered file system. Allocated by file_system_add, freed by file_system_remove. */
typedef struct FileSystem {
    const FileSystemApi* api;
    /* Handed as first argument to every operation. */
    void* data;
    /* The owning object; null after file_system_add; never interpreted here. */
    void* owner;
} FileSystem;

/*
 * Registers the pair (`api`, `data`) and returns its new record, owner null.
 * No duplicate check: adding one pair twice gives two records. Waits while
 * another task iterates. Fatal check when called from inside the calling
 * task's own file_system_for_each callback, or when out of memory.
 */
FileSystem* file_system_add(const FileSystemApi* api, void* data);

/*
 * Unregisters `fs` and frees its record, keeping the order of the others. A
 * record the registry does not hold is left alone. Waits while another task
 * iterates. Fatal check when `fs` reports itself mounted, or when called
 * from inside the calling task's own file_system_for_each callback.
 */
void file_system_remove(FileSystem* fs);

/*
 * Calls `callback` with each file system, in order of addition, under the
 * registry lock, stopping after the first call that returns false. May block
 * while another task adds, removes or iterates.
 */
void file_system_for_each(void* context, bool (*callback)(FileSystem* fs, void* context));

/*
 * Runs the file system's mount operation and returns its status unchanged.
 * On ERROR_NONE emits KERNEL_EVENT_FILE_SYSTEM_MOUNTED with the address of a
 * FileSystem* variable holding `fs` (8 bytes), on the calling task, with no
 * registry lock held; a failure emits nothing.
 */
error_t file_system_mount(FileSystem* fs);

/* The same with the unmount operation and KERNEL_EVENT_FILE_SYSTEM_UNMOUNTED. */
error_t file_system_unmount(FileSystem* fs);

/* The file system's own answer to whether it is mounted. */
bool file_system_is_mounted(FileSystem* fs);

/* The status of the file system's get_path operation; both arguments pass through. */
error_t file_system_get_path(FileSystem* fs, char* path, size_t pathSize);

/* Stores `owner` in the record. */
void file_system_set_owner(FileSystem* fs, void* owner);

/* The stored owner; null until file_system_set_owner. */
void* file_system_get_owner(FileSystem* fs);

#ifdef __cplusplus
}
#endif

#endif
