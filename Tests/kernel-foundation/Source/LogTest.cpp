// The console log line, byte for byte: colour, level letter, milliseconds,
// tag, message, reset and newline.
#include <nimbra/log.h>

#include "child_process.h"

#include <doctest/doctest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>

using nimbra::test::ChildResult;
using nimbra::test::run_in_child;

namespace {

// Replaces the timestamp of each log line with "(N)".
std::string mask_timestamps(const std::string& text) {
    static const std::regex timestamp(R"((^|\n)((?:\x1b\[[0-9;]*m)? [EWIDV?]) \(\d+\) )");
    return std::regex_replace(text, timestamp, "$1$2 (N) ");
}

// Stdio buffers standard output fully when it is a pipe or a file; the child
// starts that way whatever the parent's standard output is.
void buffer_stdout_fully() {
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

// The case runner reports a SIGABRT as a crashed case on standard output; the
// child aborts plainly instead.
[[noreturn]] void abort_plainly() {
    std::signal(SIGABRT, SIG_DFL);
    abort();
}

} // namespace

TEST_CASE("each level writes its colour and letter, and the line ends with the reset") {
    struct Row {
        LogLevel level;
        const char* expected;
    };
    const Row rows[] = {
        {LOG_LEVEL_ERROR, "\033[1;31m E (N) tag message 1\033[0m\n"},
        {LOG_LEVEL_WARNING, "\033[1;33m W (N) tag message 1\033[0m\n"},
        {LOG_LEVEL_INFO, "\033[32m I (N) tag message 1\033[0m\n"},
        {LOG_LEVEL_DEBUG, "\033[36m D (N) tag message 1\033[0m\n"},
        {LOG_LEVEL_VERBOSE, "\033[37m V (N) tag message 1\033[0m\n"},
        // Outside the table: no colour at all, so the line starts with the space.
        {static_cast<LogLevel>(7), " ? (N) tag message 1\033[0m\n"},
    };
    for (const auto& row : rows) {
        CAPTURE(static_cast<int>(row.level));
        const ChildResult result = run_in_child([&] { log_generic(row.level, "tag", "message %d", 1); });
        CHECK_EQ(mask_timestamps(result.out), row.expected);
        CHECK_EQ(result.err, "");
    }
}

TEST_CASE("an info line of the service manager reads as documented") {
    const ChildResult result = run_in_child(
        [] { log_generic(LOG_LEVEL_INFO, "service_registration", "add %s", "lifecycle-test"); });
    CHECK_EQ(mask_timestamps(result.out), "\033[32m I (N) service_registration add lifecycle-test\033[0m\n");
}

TEST_CASE("a message with an embedded newline spans two console lines and is reset once, at its end") {
    const ChildResult result = run_in_child([] {
        log_generic(LOG_LEVEL_ERROR, "Error", "Check failed: %s\n\tat %s:%d", "name != nullptr", "thread.cpp", 120);
    });
    CHECK_EQ(mask_timestamps(result.out), "\033[1;31m E (N) Error Check failed: name != nullptr\n"
                                          "\tat thread.cpp:120\033[0m\n");
}

TEST_CASE("the timestamp counts milliseconds from the first log line and does not go back") {
    const ChildResult result = run_in_child([] {
        for (int index = 0; index < 3; index++) log_generic(LOG_LEVEL_INFO, "tag", "line %d", index);
    });
    static const std::regex timestamp(R"( I \((\d+)\) tag line)");
    unsigned long previous = 0;
    int count = 0;
    for (std::sregex_iterator it(result.out.begin(), result.out.end(), timestamp), end; it != end; ++it) {
        const unsigned long milliseconds = std::stoul((*it)[1]);
        CHECK_GE(milliseconds, previous);
        previous = milliseconds;
        count++;
    }
    CHECK_EQ(count, 3);
    // Milliseconds since the first line of the process, not wall-clock time.
    CHECK_LT(previous, 60000ul);
}

TEST_CASE("a log line written just before an abort is not lost") {
    SUBCASE("standard output is a pipe") {
        const ChildResult result = run_in_child([] {
            buffer_stdout_fully();
            log_generic(LOG_LEVEL_ERROR, "tag", "last words");
            abort_plainly();
        });
        CHECK(result.signaled);
        CHECK_EQ(mask_timestamps(result.out), "\033[1;31m E (N) tag last words\033[0m\n");
    }
    SUBCASE("standard output is a file") {
        char path[] = "/tmp/log-before-abort-XXXXXX";
        const int fd = mkstemp(path);
        REQUIRE(fd >= 0);
        const ChildResult result = run_in_child([&] {
            dup2(fd, STDOUT_FILENO);
            buffer_stdout_fully();
            log_generic(LOG_LEVEL_ERROR, "tag", "last words");
            abort_plainly();
        });
        CHECK(result.signaled);
        char contents[256] = {};
        const ssize_t count = pread(fd, contents, sizeof(contents) - 1, 0);
        close(fd);
        std::remove(path);
        REQUIRE_GT(count, 0);
        CHECK_EQ(mask_timestamps(contents), "\033[1;31m E (N) tag last words\033[0m\n");
    }
}
