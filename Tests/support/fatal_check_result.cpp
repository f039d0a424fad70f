/*
 * Compares a finished child's exit status and captured standard output with what a fatal check
 * leaves behind.
 */
#include "fatal_check_result.h"

#include <doctest/doctest.h>

namespace nimbra::test {

std::string fatal_check_line(const std::string& condition) {
    // The line break after the condition keeps a longer condition that merely begins with this one
    // from matching.
    return "Check failed: " + condition + "\n\tat ";
}

void check_ended_by_fatal_check(const nimbra::test::ChildResult& result, const std::string& condition) {
    INFO("stdout: ", result.out);
    INFO("stderr: ", result.err);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 1);
    CHECK_NE(result.out.find(fatal_check_line(condition)), std::string::npos);
}

} // namespace nimbra::test
