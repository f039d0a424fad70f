// Expectations on a child process that should end in one fatal check.
#pragma once

#include "child_process.h"

#include <string>

namespace nimbra::test {

// The text a fatal check writes for `condition`, up to the source location.
std::string fatal_check_line(const std::string& condition);

// Checks that `result` is the end of a fatal check on exactly `condition`:
// exit status 1 and the check's line on standard output.
void check_ended_by_fatal_check(const ChildResult& result, const std::string& condition);

} // namespace nimbra::test
