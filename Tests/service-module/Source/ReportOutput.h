// Where the case runner's report goes, kept so that a report that could not
// be written is told: a check run whose report is lost did not pass.
#pragma once

#include <doctest/doctest.h>

#include <fstream>
#include <string>

class ReportOutput {
public:
    // Sends the report where the runner's options say: to the file of its
    // "out" option, opened here, or to standard output, which also carries
    // the kernel's log.
    explicit ReportOutput(doctest::Context& context);
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // The run's exit status: `result` when the report and the log were
    // written; otherwise one line on standard error, naming `program`, and 1.
    int finish(const char* program, int result);

private:
    // Empty when the report goes to standard output.
    std::string path_;
    std::ofstream file_;
};
