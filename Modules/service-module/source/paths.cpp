/*
 * Builds the per-service paths in layers: the assets path extends the assets directory, which
 * extends the user-data directory, which extends the kernel's root. Each layer forms its parent in
 * a stack buffer and returns the parent's error before writing to the caller's buffer.
 */
#include "nimbra/service/service_paths.h"

#include <nimbra/paths.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Scratch sizes for the inner step of each path; their limits are part of the
// contract (an id over 210 characters has no user-data path).
constexpr size_t ROOT_SCRATCH_SIZE = 192;
constexpr size_t DIRECTORY_SCRATCH_SIZE = 224;

// Bounded formatting into the caller's buffer; a cut result is an overflow.
__attribute__((format(printf, 3, 4))) error_t format_path(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    // vsnprintf returns the length of the uncut text without its terminator, so a length equal to
    // size is already a cut. For "data/service/gps" (16 characters) a size of 17 fits, while 16
    // leaves "data/service/gp" and reports overflow.
    if (length < 0 || static_cast<size_t>(length) >= size) {
        return ERROR_BUFFER_OVERFLOW;
    }
    return ERROR_NONE;
}

} // namespace

extern "C" error_t service_paths_get_user_data_directory(const char* id, char* buffer, size_t size) {
    if (id == nullptr) return ERROR_INVALID_ARGUMENT;
    char root[ROOT_SCRATCH_SIZE];
    const error_t status = paths_get_user_data_path(root, sizeof(root));
    if (status != ERROR_NONE) return status;
    return format_path(buffer, size, "%s/service/%s", root, id);
}

extern "C" error_t service_paths_get_user_data_path(const char* id, const char* child, char* buffer, size_t size) {
    if (id == nullptr || child == nullptr) return ERROR_INVALID_ARGUMENT;
    char directory[DIRECTORY_SCRATCH_SIZE];
    const error_t status = service_paths_get_user_data_directory(id, directory, sizeof(directory));
    if (status != ERROR_NONE) return status;
    return format_path(buffer, size, "%s/%s", directory, child);
}

extern "C" error_t service_paths_get_assets_directory(const char* id, char* buffer, size_t size) {
    char directory[DIRECTORY_SCRATCH_SIZE];
    // A null id is refused inside this call, so it needs no check of its own here.
    const error_t status = service_paths_get_user_data_directory(id, directory, sizeof(directory));
    if (status != ERROR_NONE) return status;
    return format_path(buffer, size, "%s/assets", directory);
}

extern "C" error_t service_paths_get_assets_path(const char* id, const char* child, char* buffer, size_t size) {
    if (id == nullptr || child == nullptr) return ERROR_INVALID_ARGUMENT;
    char directory[DIRECTORY_SCRATCH_SIZE];
    // At the deepest point three scratch buffers are live: 224 + 224 + 192 = 640 bytes of the
    // calling task's stack.
    const error_t status = service_paths_get_assets_directory(id, directory, sizeof(directory));
    if (status != ERROR_NONE) return status;
    return format_path(buffer, size, "%s/%s", directory, child);
}
