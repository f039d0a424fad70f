// Runs test code in a fork()ed child process and reports how it ended, with
// everything it wrote to standard output and standard error.
#pragma once

#include <functional>
#include <string>

namespace nimbra::test {

struct ChildResult {
    bool exited = false;   // ended through exit() / _exit()
    int exit_code = -1;    // valid when exited
    bool signaled = false; // ended by a signal
    int signal = 0;        // valid when signaled
    std::string out;       // standard output
    std::string err;       // standard error
};

// The child is a copy of the calling task only: `body` must not wait for
// other RTOS tasks. When `body` returns the child exits with status 0.
// SIGABRT has its default action in the child, and a sanitizer build does not
// check the child for leaks.
ChildResult run_in_child(const std::function<void()>& body);

} // namespace nimbra::test
