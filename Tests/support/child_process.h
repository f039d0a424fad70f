// Runs test code in a fork()ed child process and reports how it ended, with
// everything it wrote to standard output and standard error.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace nimbra::test {

struct ChildResult {
    bool exited = false;   // ended through exit() / _exit()
    int exit_code = -1;    // valid when exited
    bool signaled = false; // ended by a signal
    int signal = 0;        // valid when signaled
    std::string out;       // standard output
    std::string err;       // standard error
};

// Exit status of a child that could not route its output to the pipes.
constexpr int CHILD_SETUP_FAILED = 125;

// The child is a copy of the calling task only: `body` must not wait for
// other RTOS tasks. When `body` returns the child exits with status 0.
// SIGABRT has its default action in the child, and a sanitizer build does not
// check the child for leaks.
// A signal that arrives while the parent waits (an RTOS tick, for one) does
// not cut the output short or lose the status. When the helper itself fails
// (no pipe, no fork, unreadable output) it says so on standard error and the
// result shows neither an exit nor a signal.
ChildResult run_in_child(const std::function<void()>& body);

// waitpid, retried when a signal interrupts it.
pid_t wait_for_child(pid_t pid, int* status, int options);

// A child that runs while the parent goes on (start_child), for a test that
// acts on it meanwhile: waits for what it prints, then signals it.
struct RunningChild {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string out;  // read so far
    std::string err;
};

// Starts body in a child as run_in_child does, without waiting for it; false
// (said on standard error) when no child could be started.
bool start_child(const std::function<void()>& body, RunningChild& child);

// Reads the child's output until its standard output holds text or
// timeout_ms have passed; true when it holds text.
bool wait_for_child_output(RunningChild& child, const std::string& text, int timeout_ms);

// Sends the child signal (0: none), then reads the rest of its output and
// waits for its end.
ChildResult finish_child(RunningChild& child, int signal);

} // namespace nimbra::test
