// "no-breaks" is forced on after the command line: a failing assertion never
// breaks into a debugger, even when the command line asks for breaks. The
// test traces the program with ptrace, so that the runner sees a debugger,
// and counts the SIGTRAPs that reach the tracer.
#include "child_process.h"

#include <doctest/doctest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nimbra::test::wait_for_child;

struct TraceResult {
    bool exited = false;
    int exit_code = -1;
    // SIGTRAPs other than the stop at exec and ptrace's event stops.
    int trap_count = 0;
};

// Runs `program` under a tracer that follows every thread. Traps are counted
// and swallowed; every other signal is delivered as usual. A signal that
// interrupts the tracer's waits ends nothing; when tracing fails, the result
// shows no exit.
TraceResult trace_program(const std::string& program, const std::vector<std::string>& arguments) {
    TraceResult result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The leak checker of a sanitizer build cannot run under a tracer.
    std::string asan_options = "ASAN_OPTIONS=detect_leaks=0";
    if (const char* options = getenv("ASAN_OPTIONS")) asan_options += std::string(":") + options;
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; entry++) {
        if (std::string(*entry).rfind("ASAN_OPTIONS=", 0) != 0) envp.push_back(*entry);
    }
    envp.push_back(asan_options.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0 || dup2(null_fd, STDERR_FILENO) < 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) return result;

    int status = 0;
    // The stop at exec.
    if (wait_for_child(pid, &status, 0) != pid || !WIFSTOPPED(status)) return result;
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL) != 0 ||
        ptrace(PTRACE_CONT, pid, nullptr, nullptr) != 0) {
        kill(pid, SIGKILL);
        wait_for_child(pid, &status, 0);
        return result;
    }

    for (;;) {
        const pid_t thread = wait_for_child(-1, &status, __WALL);
        if (thread < 0) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (thread == pid) {
                result.exited = WIFEXITED(status);
                result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        const int signal = WSTOPSIG(status);
        const bool is_event_stop = (status >> 16) != 0;
        long deliver = 0;
        if (signal == SIGTRAP && !is_event_stop) {
            result.trap_count++;
        } else if (signal != SIGTRAP && signal != SIGSTOP) {
            // SIGSTOP is the first stop of a newly traced thread.
            deliver = signal;
        }
        // A thread may vanish between its stop and this call when the
        // process exits; any other refusal leaves the program stopped.
        if (ptrace(PTRACE_CONT, thread, nullptr, reinterpret_cast<void*>(deliver)) != 0 && errno != ESRCH) {
            kill(pid, SIGKILL);
            while (wait_for_child(-1, &status, __WALL) >= 0) {
            }
            return TraceResult {};
        }
    }
    return result;
}

} // namespace

TEST_CASE("the tracer sees the runner's debugger break on a thread other than main") {
    // The probe leaves breaks on: without this the test below would prove nothing.
    const TraceResult probe = trace_program(DEBUGGER_BREAK_PROBE, {});
    CHECK(probe.exited);
    CHECK_EQ(probe.exit_code, 1);
    CHECK_GE(probe.trap_count, 1);
}

TEST_CASE("\"no-breaks\" given as false on the command line still leaves debugger breaks off") {
    const TraceResult result =
        trace_program(FAILING_CHECK_PROGRAM, {"--no-breaks=false", "-tc=a failing assertion fails the run"});
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 1);
    CHECK_EQ(result.trap_count, 0);
}
