// The fatal check: one error line with the condition as the preprocessor
// leaves it and the check's position, a task line, exit status 1.
#include "child_process.h"
#include "compiler_text.h"

#include <doctest/doctest.h>

#include <cstddef>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

// Last: the short name of the fatal check.
#include <nimbra/check.h>

using nimbra::test::c_not_null_condition;
using nimbra::test::ChildResult;
using nimbra::test::run_in_child;

extern "C" void fail_check_in_c_unit(const void* pointer);
extern "C" const char* const fatal_check_c_unit_file;
extern "C" const int fatal_check_c_unit_line;

namespace {

#define EXPECTED_STATE 3

struct Record {
    int state;
};

std::string mask_timestamps(const std::string& text) {
    static const std::regex timestamp(R"((^|\n)(\x1b\[1;31m E) \(\d+\) )");
    return std::regex_replace(text, timestamp, "$1$2 (N) ");
}

std::string expected_output(const std::string& condition, const char* file, int line, const std::string& task) {
    return "\033[1;31m E (N) Error Check failed: " + condition + "\n\tat " + file + ":" + std::to_string(line) +
           "\033[0m\n" + "\033[1;31m E (N) Kernel Task: " + task + "\033[0m\n";
}

} // namespace

TEST_CASE("a true check does nothing") {
    const ChildResult result = run_in_child([] {
        const Record record {EXPECTED_STATE};
        check(record.state == EXPECTED_STATE);
    });
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    CHECK_EQ(result.out, "");
}

TEST_CASE("a failed check prints the expanded condition and its position, names the task and exits with 1") {
    struct Row {
        std::string condition;
        int line;
        std::function<void()> body;
    };
    const Record record {1};
    const Record* pointer = nullptr;
    const Row rows[] = {
        // Members, operators and nullptr stay as written.
        {"pointer != nullptr", __LINE__, [&] { check(pointer != nullptr); }},
        // A null-pointer macro expands in a C++ unit...
        {"pointer != __null", __LINE__, [&] { check(pointer != NULL); }},
        // ...and so does any other macro inside the condition.
        {"record.state == 3", __LINE__, [&] { check(record.state == EXPECTED_STATE); }},
    };
    for (const auto& row : rows) {
        CAPTURE(row.condition);
        const ChildResult result = run_in_child(row.body);
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 1);
        // The child is a copy of the task that runs the test cases.
        CHECK_EQ(mask_timestamps(result.out), expected_output(row.condition, __FILE__, row.line, "test_runner"));
        CHECK_EQ(result.err, "");
    }
}

TEST_CASE("in a C unit the null-pointer macro expands to its C form") {
    // Not the C++ form: the C compiler defines NULL its own way.
    CHECK_NE(c_not_null_condition("pointer"), "pointer != __null");
    const ChildResult result = run_in_child([] { fail_check_in_c_unit(nullptr); });
    CHECK_EQ(result.exit_code, 1);
    CHECK_EQ(mask_timestamps(result.out), expected_output(c_not_null_condition("pointer"), fatal_check_c_unit_file,
                                                          fatal_check_c_unit_line, "test_runner"));
}

// ThreadSanitizer does not support starting a thread in a forked child, so
// this case is skipped in that build.
#if defined(__SANITIZE_THREAD__)
constexpr bool THREAD_SANITIZER_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool THREAD_SANITIZER_BUILD = true;
#else
constexpr bool THREAD_SANITIZER_BUILD = false;
#endif
#else
constexpr bool THREAD_SANITIZER_BUILD = false;
#endif

// The host RTOS gives no current task on a thread that is none of its tasks;
// the FreeRTOS kernel gives the running task there, and so its name.
TEST_CASE("a check that fails outside any task names the task \"main\"" *
          doctest::skip(THREAD_SANITIZER_BUILD || !NIMBRA_TEST_ON_HOST_RTOS)) {
    const ChildResult result = run_in_child([] {
        // A plain thread is no RTOS task.
        std::thread outside([] {
            const int* pointer = nullptr;
            check(pointer != nullptr);
        });
        outside.join();
    });
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 1);
    const std::string out = mask_timestamps(result.out);
    CHECK_NE(out.find("Error Check failed: pointer != nullptr\n\tat "), std::string::npos);
    CHECK_NE(out.find("\033[1;31m E (N) Kernel Task: main\033[0m\n"), std::string::npos);
}

TEST_CASE("a check that fails in main before the scheduler starts or after it ends names the task \"main\"") {
    for (const char* when : {"before", "after"}) {
        CAPTURE(when);
        const ChildResult result = run_in_child([when] {
            execl(FATAL_CHECK_IN_MAIN, FATAL_CHECK_IN_MAIN, when, static_cast<char*>(nullptr));
            _exit(127);
        });
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 1);
        const std::string out = mask_timestamps(result.out);
        CHECK_NE(out.find("Error Check failed: argc == 0\n\tat "), std::string::npos);
        CHECK_NE(out.find("\033[1;31m E (N) Kernel Task: main\033[0m\n"), std::string::npos);
        CHECK_EQ(result.err, "");
    }
}
