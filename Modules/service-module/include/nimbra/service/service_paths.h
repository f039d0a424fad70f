/*
 * Per-service paths below the kernel's user-data root (nimbra/paths.h). For
 * a service id S and a child name C, with the POSIX root "data":
 *   user-data directory  data/service/S
 *   user-data path       data/service/S/C
 *   assets directory     data/service/S/assets
 *   assets path          data/service/S/assets/C
 * Only text is formed: nothing is created or opened, the service manager is
 * not consulted, and `id` and `child` are copied unchanged (not validated
 * beyond being non-null).
 *
 * `buffer` holds `size` bytes, terminator included. Every function returns
 * ERROR_NONE; ERROR_INVALID_ARGUMENT for a null `id` or `child` (the buffer
 * untouched); or ERROR_BUFFER_OVERFLOW when the result does not fit: the
 * buffer then holds the text cut to size - 1 characters (nothing when `size`
 * is 0) and is unusable. The directory that a path extends is formed in a
 * scratch buffer of 224 bytes, so ids longer than 210 characters (203 for the
 * assets path) overflow however large `buffer` is; the caller's buffer is
 * then untouched.
 * Stateless; any task may call them concurrently.
 */
#ifndef NIMBRA_SERVICE_SERVICE_PATHS_H
#define NIMBRA_SERVICE_SERVICE_PATHS_H

#include <nimbra/error.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

error_t service_paths_get_user_data_directory(const char* id, char* buffer, size_t size);

error_t service_paths_get_user_data_path(const char* id, const char* child, char* buffer, size_t size);

error_t service_paths_get_assets_directory(const char* id, char* buffer, size_t size);

error_t service_paths_get_assets_path(const char* id, const char* child, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
