#include "output_status.h"

#include <cstdio>

namespace board {

int exit_status_after_output(const char* program, int status) {
    // The log flushes every line, so an earlier failed write shows only as
    // the stream's error flag; what is still buffered fails here.
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && std::ferror(stdout) == 0) return status;
    std::fprintf(stderr, "%s: could not write standard output\n", program);
    return status != 0 ? status : 1;
}

} // namespace board
