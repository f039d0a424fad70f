#include "ReportOutput.h"

#include <cstdio>
#include <iostream>

ReportOutput::ReportOutput(doctest::Context& context) {
    // The options are readable only through the current context.
    context.setAsDefaultForAssertsOutOfTestCases();
    const doctest::ContextOptions* options = doctest::getContextOptions();
    // A quiet runner discards its report itself.
    if (options == nullptr || options->quiet || options->out.size() == 0) return;
    path_ = options->out.c_str();
    // A file that cannot be opened leaves the stream failed, which finish() tells.
    file_.open(path_);
    context.setCout(&file_);
}

int ReportOutput::finish(const char* program, int result) {
    if (program == nullptr) program = "service-module-checks";
    bool report_written = true;
    if (!path_.empty()) {
        // Closing flushes; a failed open, write or flush leaves the stream failed.
        file_.close();
        report_written = !file_.fail();
    }
    // The log flushes every line, so an earlier failed write shows only as
    // the stream's error flag.
    std::cout.flush();
    const bool console_written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !std::cout.fail();
    if (!report_written) {
        std::fprintf(stderr, "%s: could not write the report to %s\n", program, path_.c_str());
    } else if (!console_written) {
        std::fprintf(stderr, "%s: could not write standard output\n", program);
    } else {
        return result;
    }
    return 1;
}
