#include "nimbra/paths.h"

#include <cstring>

namespace {

// Relative: resolved against the working directory by whoever opens a path below it.
constexpr char USER_DATA_ROOT[] = "data";

} // namespace

extern "C" error_t paths_get_user_data_path(char* buffer, size_t size) {
    // sizeof counts the terminating zero byte.
    if (size < sizeof(USER_DATA_ROOT)) {
        return ERROR_BUFFER_OVERFLOW;
    }
    memcpy(buffer, USER_DATA_ROOT, sizeof(USER_DATA_ROOT));
    return ERROR_NONE;
}
