/* The file-system headers from a C unit: they must be plain C. */
#include "nimbra/filesystem/file_mutex.h"
#include "nimbra/filesystem/file_system.h"

/* Referenced nowhere; compiling it is the test. */
bool file_system_c_headers_compile(FileSystem* fs) {
    FileMutex mutex = file_mutex_get("/");
    return file_mutex_try_lock(&mutex, 0) && file_system_is_mounted(fs);
}
