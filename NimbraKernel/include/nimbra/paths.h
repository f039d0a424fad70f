/*
 * The user-data root: the one directory under which user data lives. Other
 * units build their paths below it, joined with "/". Only the path text is
 * produced; nothing is created or opened.
 */
#ifndef NIMBRA_PATHS_H
#define NIMBRA_PATHS_H

#include "nimbra/error.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Copies the root path ("data" on the POSIX host, relative to the working
 * directory; no trailing separator) with its terminating zero byte into
 * `buffer`, which holds `size` bytes.
 * Returns ERROR_NONE, or ERROR_BUFFER_OVERFLOW when the path and its
 * terminator do not fit; `buffer` is then left untouched.
 * Stateless; any task may call it.
 */
error_t paths_get_user_data_path(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
