// service-module-checks run as a user runs it, with no argument: its whole
// console output, timestamps and version figure masked, line by line.
#include "console_lines.h"
#include "program_runner.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <unistd.h>

using namespace nimbra::test;

namespace {

const std::string INSTANCE = "service_instance";
const std::string REGISTRATION = "service_registration";

// What the thirteen cases write, in the order they run: the seven path cases
// log nothing; the service cases log their manager's and instances' lines.
std::vector<std::string> expected_console() {
    return {
        "[doctest] doctest version is \"X\"",
        "[doctest] run with \"--help\" for options",
        // ServiceInstance construction and destruction
        debug_line(INSTANCE, "construct instance-test"),
        debug_line(INSTANCE, "destruct instance-test"),
        // service_manager_add rejects duplicate ids
        info_line(REGISTRATION, "add duplicate-test"),
        error_line(REGISTRATION, "Manifest with id 'duplicate-test' is already registered"),
        info_line(REGISTRATION, "remove duplicate-test"),
        // service_registration start/stop lifecycle
        info_line(REGISTRATION, "add lifecycle-test"),
        debug_line(INSTANCE, "construct lifecycle-test"),
        info_line(REGISTRATION, "start lifecycle-test"),
        info_line(REGISTRATION, "stop lifecycle-test"),
        debug_line(INSTANCE, "destruct lifecycle-test"),
        info_line(REGISTRATION, "remove lifecycle-test"),
        // service_manager_add with auto_start
        info_line(REGISTRATION, "add auto-start-test"),
        debug_line(INSTANCE, "construct auto-start-test"),
        info_line(REGISTRATION, "start auto-start-test"),
        info_line(REGISTRATION, "stop auto-start-test"),
        debug_line(INSTANCE, "destruct auto-start-test"),
        info_line(REGISTRATION, "remove auto-start-test"),
        // service_manager_start failure leaves service stopped
        info_line(REGISTRATION, "add failing-start-test"),
        debug_line(INSTANCE, "construct failing-start-test"),
        info_line(REGISTRATION, "start failing-start-test"),
        error_line(REGISTRATION, "Failed to start failing-start-test: resource"),
        debug_line(INSTANCE, "destruct failing-start-test"),
        info_line(REGISTRATION, "remove failing-start-test"),
        // service_registration lookup functions with unknown id: no log line
        "===============================================================================",
        "[doctest] test cases: 13 | 13 passed | 0 failed | 0 skipped",
        "[doctest] assertions: 62 | 62 passed | 0 failed |",
        "[doctest] Status: SUCCESS!",
    };
}

} // namespace

TEST_CASE("service-module-checks without arguments passes all thirteen cases with the expected console") {
    const ChildResult result = run_program(CHECK_PROGRAM, {});
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    CHECK_EQ(join_lines(masked_lines(result.out)), join_lines(expected_console()));
    CHECK_EQ(result.err, "");
}

TEST_CASE("service-module-checks writes the same console into a file") {
    char path[] = "/tmp/service-module-checks-XXXXXX";
    const int fd = mkstemp(path);
    REQUIRE(fd >= 0);
    close(fd);

    const ChildResult result = run_program_to_file(CHECK_PROGRAM, {}, path);
    CHECK_EQ(result.exit_code, 0);
    CHECK_EQ(join_lines(masked_lines(read_file(path))), join_lines(expected_console()));
    std::remove(path);
}

TEST_CASE("the first log line of the run shows a timestamp near zero") {
    const ChildResult result = run_program(CHECK_PROGRAM, {});
    for (const auto& line : split_lines(result.out)) {
        if (!is_log_line(line)) continue;
        const size_t open = line.find(" (");
        const unsigned long milliseconds = std::stoul(line.substr(open + 2));
        // Generous: the run starts with its first log line, on a loaded machine too.
        CHECK_LT(milliseconds, 1000ul);
        break;
    }
}
