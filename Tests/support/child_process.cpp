#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

bool in_forked_child = false;

} // namespace

// A forked child keeps only the calling thread: what the other threads' stacks
// referenced looks leaked to the leak checker of a sanitizer build when the
// child exits. Only the test process itself is checked for leaks.
extern "C" int __lsan_is_turned_off() {
    return in_forked_child ? 1 : 0;
}

namespace nimbra::test {

namespace {

enum class PipeRead { DATA, INTERRUPTED, ENDED, FAILED };

// One read from a pipe that poll found ready, appended to sink.
PipeRead read_ready_pipe(int fd, std::string& sink) {
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof(buffer));
    if (count > 0) {
        sink.append(buffer, static_cast<size_t>(count));
        return PipeRead::DATA;
    }
    if (count == 0) return PipeRead::ENDED;
    return errno == EINTR ? PipeRead::INTERRUPTED : PipeRead::FAILED;
}

// Reads both pipes until the child closes them, so that neither can fill up.
// A signal that interrupts a wait or a read (an RTOS tick, for one) ends
// neither. False when the pipes cannot be read.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = 2;
    bool readable = true;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            readable = false;
            break;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const PipeRead read_result = read_ready_pipe(fds[i].fd, *sinks[i]);
            if (read_result == PipeRead::DATA || read_result == PipeRead::INTERRUPTED) continue;
            if (read_result == PipeRead::FAILED) readable = false;
            close(fds[i].fd);
            fds[i].fd = -1;
            open_count--;
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    return readable;
}

void report_failure(const char* call) {
    fprintf(stderr, "run_in_child: %s failed: %s\n", call, strerror(errno));
}

} // namespace

pid_t wait_for_child(pid_t pid, int* status, int options) {
    for (;;) {
        const pid_t result = waitpid(pid, status, options);
        if (result >= 0 || errno != EINTR) return result;
    }
}

namespace {

int64_t monotonic_ms() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

bool start_child(const std::function<void()>& body, RunningChild& child) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0) {
        report_failure("pipe");
        return false;
    }
    if (pipe(err_pipe) != 0) {
        report_failure("pipe");
        close(out_pipe[0]);
        close(out_pipe[1]);
        return false;
    }
    // Whatever the parent buffered must not be written twice.
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        in_forked_child = true;
        // The test runner's crash handler would report an abort of the child
        // as a crashed test case in the child's own output.
        std::signal(SIGABRT, SIG_DFL);
        if (dup2(out_pipe[1], STDOUT_FILENO) < 0 || dup2(err_pipe[1], STDERR_FILENO) < 0) _exit(CHILD_SETUP_FAILED);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        body();
        fflush(stdout);
        fflush(stderr);
        _exit(0);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        report_failure("fork");
        close(out_pipe[0]);
        close(err_pipe[0]);
        return false;
    }
    child = RunningChild {};
    child.pid = pid;
    child.out_fd = out_pipe[0];
    child.err_fd = err_pipe[0];
    return true;
}

bool wait_for_child_output(RunningChild& child, const std::string& text, int timeout_ms) {
    const int64_t end = monotonic_ms() + timeout_ms;
    while (child.out.find(text) == std::string::npos) {
        const int64_t left = end - monotonic_ms();
        if (left <= 0 || (child.out_fd < 0 && child.err_fd < 0)) return false;
        pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left)) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        int* fd_of[2] = {&child.out_fd, &child.err_fd};
        std::string* sinks[2] = {&child.out, &child.err};
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const PipeRead read_result = read_ready_pipe(fds[i].fd, *sinks[i]);
            if (read_result == PipeRead::ENDED || read_result == PipeRead::FAILED) {
                close(fds[i].fd);
                *fd_of[i] = -1;
            }
        }
    }
    return true;
}

ChildResult finish_child(RunningChild& child, int signal) {
    ChildResult result;
    if (child.pid < 0) return result;
    if (signal != 0) kill(child.pid, signal);
    std::string out;
    std::string err;
    // Either pipe may be closed already; drain() reads the others to their end.
    int out_fd = child.out_fd >= 0 ? child.out_fd : open("/dev/null", O_RDONLY);
    int err_fd = child.err_fd >= 0 ? child.err_fd : open("/dev/null", O_RDONLY);
    const bool drained = drain(out_fd, err_fd, out, err);
    if (!drained) report_failure("reading the child's output");
    int status = 0;
    const pid_t waited = wait_for_child(child.pid, &status, 0);
    child.pid = -1;
    child.out_fd = -1;
    child.err_fd = -1;
    result.out = child.out + out;
    result.err = child.err + err;
    if (waited < 0) {
        report_failure("waitpid");
        return result;
    }
    // Output that could not be read whole is no result to judge by.
    if (!drained) return result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.signal = WTERMSIG(status);
    }
    return result;
}

ChildResult run_in_child(const std::function<void()>& body) {
    RunningChild child;
    if (!start_child(body, child)) return ChildResult {};
    return finish_child(child, 0);
}

} // namespace nimbra::test
