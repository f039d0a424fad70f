/*
 * File mutexes: the lock that belongs to a path. The code that owns the
 * storage under a path registers lock functions for it; code that accesses
 * a file asks for the lock of the file's path and takes it around the
 * access. A path without a registered lock gets no_mutex, whose operations
 * do nothing. The registry never creates locks itself and never removes an
 * entry.
 *
 * Registration and look-up share one lock, so any task may call them, also
 * at the same time; neither calls a registered function. The registered
 * functions decide themselves what taking the lock means and where they may
 * be called.
 */
#ifndef NIMBRA_FILESYSTEM_FILE_MUTEX_H
#define NIMBRA_FILESYSTEM_FILE_MUTEX_H

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Lock operations; any of them may be null. */
typedef struct FileMutex {
    void (*lock)(void);
    /* True when the lock was taken within `timeout`. */
    bool (*try_lock)(uint32_t timeout);
    void (*unlock)(void);
} FileMutex;

/* All three operations null: the lock of a path nobody registered. */
extern const FileMutex no_mutex;

/*
 * Registers a copy of `*mutex` for `path` (copied too). When `path` is
 * registered already, exactly as text, nothing changes: the first
 * registration wins. Note the order: lock first, path second. May block
 * briefly on the registry lock. Out of memory for the copy ends the process
 * through the fatal check.
 */
void file_mutex_register(const FileMutex* mutex, const char* path);

/*
 * The lock of the first registered entry, in order of registration, whose
 * path E matches `path` P: P equals E; or E is "/" and P begins with '/'; or
 * P begins with E followed by '/'. The longest match is not preferred. No
 * match gives no_mutex. May block briefly on the registry lock.
 */
FileMutex file_mutex_get(const char* path);

/* Calls `mutex->lock` when it is set. */
void file_mutex_lock(const FileMutex* mutex);

/*
 * Calls `mutex->try_lock` with `timeout` and returns its result; true when
 * try_lock is null. A timeout beyond 32 bits is passed on as the largest
 * 32-bit value, so a long wait never turns into a short one.
 */
bool file_mutex_try_lock(const FileMutex* mutex, TickType_t timeout);

/* Calls `mutex->unlock` when it is set. */
void file_mutex_unlock(const FileMutex* mutex);

#ifdef __cplusplus
}
#endif

#endif
