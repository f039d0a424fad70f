#include "output_status.h"

#include "log_tee.h"

#include <cstdio>

namespace board {

int exit_status_after_output(const char* program, int status) {
    // The log flushes every line, so an earlier failed write shows only as
    // the stream's error flag; what is still buffered fails here.
    // With the board view, the log tee passed the output on and saw its failures.
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && std::ferror(stdout) == 0 && !log_tee_has_write_failed()) return status;
    std::fprintf(stderr, "%s: could not write standard output\n", program);
    return status != 0 ? status : 1;
}

} // namespace board
