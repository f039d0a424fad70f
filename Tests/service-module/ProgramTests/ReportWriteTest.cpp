// A check run whose report or log could not be written did not pass: one
// line on standard error and exit status 1, whatever the cases did.
#include "program_runner.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nimbra::test;

TEST_CASE("a report or log that could not be written makes the run fail with one line on standard error") {
    const std::string program = CHECK_PROGRAM;
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* stdout_path;
        std::string message;
    } rows[] = {
        {"standard output on a full device", {}, "/dev/full", program + ": could not write standard output"},
        {"only the case list, on a full device", {"--list-test-cases"}, "/dev/full",
         program + ": could not write standard output"},
        {"the report file on a full device", {"--out=/dev/full"}, "/dev/null",
         program + ": could not write the report to /dev/full"},
        {"a report file that cannot be created", {"--out=/nonexistent/report.txt"}, "/dev/null",
         program + ": could not write the report to /nonexistent/report.txt"},
    };
    for (const auto& row : rows) {
        CAPTURE(std::string(row.name));
        const ChildResult result = run_program_to_file(CHECK_PROGRAM, row.arguments, row.stdout_path);
        INFO(result.err);
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 1);
        CHECK_EQ(split_lines(result.err), std::vector<std::string> {row.message});
    }
}

TEST_CASE("a report written to a file is whole and the run passes") {
    char path[] = "/tmp/service-module-checks-report-XXXXXX";
    const int fd = mkstemp(path);
    REQUIRE(fd >= 0);
    close(fd);
    const ChildResult result = run_program(CHECK_PROGRAM, {std::string("--out=") + path});
    CHECK_EQ(result.exit_code, 0);
    CHECK_EQ(result.err, "");
    const std::string report = read_file(path);
    CHECK(report.find("Status: SUCCESS!") != std::string::npos);
    // The report is in the file, not on standard output, which keeps the log.
    CHECK(result.out.find("Status: SUCCESS!") == std::string::npos);
    std::remove(path);
}
