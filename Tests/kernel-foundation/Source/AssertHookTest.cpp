// The RTOS assertion hook: one error line with the position, then the
// standard assertion failure (SIGABRT).
#include <FreeRTOSConfig.h>

#include "child_process.h"

#include <FreeRTOS.h>
#include <task.h>

#include <doctest/doctest.h>

#include <csignal>
#include <regex>
#include <string>

using nimbra::test::ChildResult;
using nimbra::test::run_in_child;

namespace {

std::string mask_timestamps(const std::string& text) {
    static const std::regex timestamp(R"((^|\n)(\x1b\[1;31m E) \(\d+\) )");
    return std::regex_replace(text, timestamp, "$1$2 (N) ");
}

void never_runs(void*) {}

// The case runner reports a SIGABRT as a crashed case on standard output;
// the children leave the signal to its default action.
void restore_default_abort() {
    std::signal(SIGABRT, SIG_DFL);
}

} // namespace

TEST_CASE("vAssertCalled logs the position and aborts") {
    const ChildResult result = run_in_child([] {
        restore_default_abort();
        vAssertCalled(42, "x");
    });
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGABRT);
    CHECK(std::regex_match(mask_timestamps(result.out),
                           std::regex("\x1b\\[1;31m E \\(N\\) [^ ]+ Assert triggered at x:42\x1b\\[0m\n")));
    // The standard assertion failure's own diagnostic.
    CHECK_NE(result.err.find("x:42"), std::string::npos);
    CHECK_NE(result.err.find("assert failed"), std::string::npos);
}

TEST_CASE("a task created with priority 10 ends the process through the hook") {
    const ChildResult result = run_in_child([] {
        restore_default_abort();
        // Priorities run from 0 to 9.
        (void)xTaskCreate(never_runs, "too_high", 1024, nullptr, 10, nullptr);
    });
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGABRT);
    CHECK_NE(result.out.find("Assert triggered at "), std::string::npos);
}
