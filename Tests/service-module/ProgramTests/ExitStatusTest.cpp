// How the check programs end: the runner's options, a failing case, fatal
// checks inside the check task.
#include "console_lines.h"
#include "program_runner.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace nimbra::test;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// An empty output counts as having no log line, because any_of over no lines is false.
bool has_log_line(const std::string& out) {
    const auto lines = split_lines(out);
    return std::any_of(lines.begin(), lines.end(), is_log_line);
}

// The line of the first source line in `file` that contains `text`, or 0.
int line_of(const std::string& file, const std::string& text) {
    // A file that cannot be opened fails the first getline, so it gives 0 just as a missing text
    // does; callers must require a result above 0.
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before the comparison, so a match on the first line gives 1, the numbering that
        // __LINE__ uses, and 0 stays free for "not found".
        number++;
        // The first match wins, even inside a comment, so the searched text must not appear
        // earlier in the checked source.
        if (contains(line, text)) return number;
    }
    return 0;
}

} // namespace

TEST_CASE("options that run no case still end the scheduler and exit with 0") {
    struct Row {
        std::vector<std::string> arguments;
        std::string shows;
    };
    const Row rows[] = {
        {{"-tc=no case has this name"}, "[doctest] test cases: 0 | 0 passed | 0 failed |"},
        {{"--help"}, "--test-case=<filters>"},
        {{"--version"}, "doctest version is"},
        {{"--list-test-cases"}, "service_registration start/stop lifecycle"},
    };
    for (const auto& row : rows) {
        // Needs at least one argument in each row, since front() of an empty vector is undefined.
        CAPTURE(row.arguments.front());
        const ChildResult result = run_program(CHECK_PROGRAM, row.arguments);
        // A normal exit: main got back from the scheduler and returned.
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 0);
        // The output is searched unmasked, so the expected texts leave out the version figure.
        CHECK(contains(result.out, row.shows));
        // No case ran, so nothing was logged.
        CHECK_FALSE(has_log_line(result.out));
        CHECK_EQ(result.err, "");
    }
}

TEST_CASE("a failing assertion in one case makes the exit status 1") {
    const ChildResult result = run_program(FAILING_CHECK_PROGRAM, {});
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 1);
    // The other thirteen cases ran and passed; the two fatal cases were skipped.
    CHECK(contains(result.out, "[doctest] test cases: 14 | 13 passed | 1 failed | 2 skipped"));
    CHECK(contains(result.out, "TEST CASE:  a failing assertion fails the run"));
    // The runner prints the condition after macro expansion: the source says ERROR_NONE, the
    // report shows 0.
    CHECK(contains(result.out, "ERROR: CHECK_EQ( service_manager_start(\"never-registered\"), 0 ) is NOT correct!"));
    CHECK(contains(result.out, "[doctest] Status: FAILURE!"));
}

TEST_CASE("the failing case alone gives 1, and 0 with the runner's option that suppresses the failure code") {
    const std::string filter = "-tc=a failing assertion fails the run";
    CHECK_EQ(run_program(FAILING_CHECK_PROGRAM, {filter}).exit_code, 1);
    CHECK_EQ(run_program(FAILING_CHECK_PROGRAM, {filter, "--no-exitcode"}).exit_code, 0);
}

TEST_CASE("a fatal check in the check task ends the run with its two lines and status 1") {
    struct Row {
        std::string case_name;
        std::string file;
        std::string condition;
    };
    const std::string source_dir = CHECK_SOURCE_DIR;
    // The conditions differ because NULL is expanded before it is turned into text: __null in the
    // C++ unit, ((void *)0) in the C one. Another toolchain may spell them differently.
    const Row rows[] = {
        {"a fatal check in the check task", source_dir + "/FailingCaseTest.cpp", "pointer != __null"},
        {"a fatal check in a C unit", source_dir + "/fatal_check_c_unit.c", "pointer != ((void *)0)"},
    };
    for (const auto& row : rows) {
        CAPTURE(row.case_name);
        // Looked up rather than written as a number, so edits above the check in either source do
        // not break the expected "at" line.
        const int line = line_of(row.file, "NIMBRA_CHECK(pointer != NULL);");
        REQUIRE_GT(line, 0);

        // Both options are needed: --no-skip lifts the skip mark, and the filter keeps the other
        // cases' output away from the exact comparison below.
        const ChildResult result = run_program(FAILING_CHECK_PROGRAM, {"--no-skip", "-tc=" + row.case_name});
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 1);
        const std::vector<std::string> expected = {
            "[doctest] doctest version is \"X\"",
            "[doctest] run with \"--help\" for options",
            error_line_start("Error", "Check failed: " + row.condition),
            "\tat " + row.file + ":" + std::to_string(line) + "\033[0m",
            error_line("Kernel", "Task: test_task"),
        };
        // The process ends at once: the runner prints no summary.
        CHECK_EQ(join_lines(masked_lines(result.out)), join_lines(expected));
    }
}

// Standard output to a regular file is normally fully buffered, so lines still in the buffer would
// be lost if the process ended without flushing.
TEST_CASE("the fatal check's lines reach a file that standard output is redirected to") {
    char path[] = "/tmp/service-module-checks-XXXXXX";
    const int fd = mkstemp(path);
    REQUIRE(fd >= 0);
    close(fd);

    const ChildResult result =
        run_program_to_file(FAILING_CHECK_PROGRAM, {"--no-skip", "-tc=a fatal check in the check task"}, path);
    CHECK_EQ(result.exit_code, 1);
    const std::vector<std::string> lines = masked_lines(read_file(path));
    // Stops here on an empty file, where back() would be undefined.
    REQUIRE_FALSE(lines.empty());
    CHECK_EQ(lines.back(), error_line("Kernel", "Task: test_task"));
    std::remove(path);
}

TEST_CASE("when the check task cannot be created the entry's assertion aborts before any case runs") {
    const ChildResult result = run_program(PROGRAM_WITHOUT_TASK, {});
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGABRT);
    const std::string main_source = std::string(CHECK_SOURCE_DIR) + "/Main.cpp";
    const int line = line_of(main_source, "assert(task_result == pdPASS);");
    REQUIRE_GT(line, 0);
    // Matches glibc's assertion format, with the function signature as GCC prints it; a changed
    // signature of main or assertion text must be changed here too.
    CHECK(contains(result.err, main_source + ":" + std::to_string(line) +
                                   ": int main(int, char**): Assertion `task_result == pdPASS' failed."));
    // The task function creates the runner's context, so not even the runner's banner may appear.
    CHECK_EQ(result.out, "");
}
