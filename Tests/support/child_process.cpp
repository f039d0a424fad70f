#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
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
            char buffer[4096];
            const ssize_t count = read(fds[i].fd, buffer, sizeof(buffer));
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) readable = false;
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

ChildResult run_in_child(const std::function<void()>& body) {
    ChildResult result;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0) {
        report_failure("pipe");
        return result;
    }
    if (pipe(err_pipe) != 0) {
        report_failure("pipe");
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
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
        return result;
    }
    const bool drained = drain(out_pipe[0], err_pipe[0], result.out, result.err);
    if (!drained) report_failure("reading the child's output");
    int status = 0;
    if (wait_for_child(pid, &status, 0) != pid) {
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

} // namespace nimbra::test
