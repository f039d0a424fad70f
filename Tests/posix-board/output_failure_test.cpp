// nimbra-posix-board with standard output on a full device: whatever it was
// asked to write (the device tree, the log of a run, the usage), a write that
// failed ends the program with one line on standard error and a non-zero
// status, never a silent 0.
#include "program_runner.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using nimbra::test::ChildResult;
using nimbra::test::run_program_to_file;
using nimbra::test::split_lines;

TEST_CASE("a failed write of the board's output or log is one line on standard error and status 1") {
    const std::vector<std::vector<std::string>> command_lines = {
        {"--list-devices"},
        {"--virtual-clock", "--seconds", "1"},
        {"--help"},
    };
    for (const auto& arguments : command_lines) {
        CAPTURE(arguments.front());
        const ChildResult run = run_program_to_file(BOARD_PROGRAM, arguments, "/dev/full");
        INFO(run.err);
        CHECK(run.exited);
        CHECK(run.exit_code == 1);
        const std::vector<std::string> lines = split_lines(run.err);
        REQUIRE(lines.size() == 1);
        CHECK(lines[0] == std::string(BOARD_PROGRAM) + ": could not write standard output");
    }
}
