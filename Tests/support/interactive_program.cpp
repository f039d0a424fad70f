/*
 * Starts a program in a child process, connected through a pseudo-terminal or two pipes, and
 * gathers its output in one growing string. Output is read only inside the waiting calls, which
 * all go through read_some. A terminal has one descriptor for both directions, which is why ending
 * the input and closing differ between the two kinds. The exit status is kept once collected,
 * since a child can be waited for only once.
 */
#include "interactive_program.h"

#include "child_process.h"
#include "program_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbra::test {

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as waiting forever.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

InteractiveProgram::InteractiveProgram(const std::string& program, const std::vector<std::string>& arguments,
                                       Input input)
    : is_terminal_(input == Input::TERMINAL) {
    if (is_terminal_) {
        int master = -1;
        winsize size {24, 80, 0, 0};
        pid_ = forkpty(&master, nullptr, nullptr, &size);
        if (pid_ == 0) exec_program(program, arguments);
        if (pid_ < 0) return;
        input_ = master;
        output_fd_ = master;
        return;
    }
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0) return;
    if (pipe(from_child) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        dup2(from_child[1], STDERR_FILENO);
        // The program must not inherit the writing end of its own input: while that copy stayed
        // open, end_input could not bring it to the end of its input.
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        exec_program(program, arguments);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_ = to_child[1];
    output_fd_ = from_child[0];
    // A program that ends early must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

InteractiveProgram::~InteractiveProgram() {
    // After the child has been waited for, its pid may belong to another process, so only one not
    // yet collected is killed.
    if (pid_ > 0 && !has_exited_) {
        kill(pid_, SIGKILL);
        wait_for_child(pid_, &status_, 0);
    }
    if (input_ >= 0 && input_ != output_fd_) close(input_);
    if (output_fd_ >= 0) close(output_fd_);
}

bool InteractiveProgram::send(const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = write(input_, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return false;
        written += static_cast<size_t>(result);
    }
    return true;
}

void InteractiveProgram::end_input() {
    if (is_terminal_) {
        // Closing the descriptor would cut off the output too, so the terminal gets the
        // end-of-file character instead.
        send("\x04");
    } else if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

bool InteractiveProgram::read_some(int timeout_ms) {
    pollfd ready {output_fd_, POLLIN, 0};
    const int result = poll(&ready, 1, timeout_ms);
    // A timeout or a signal only means nothing has come yet and counts as true.
    if (result <= 0) return result == 0 || errno == EINTR;
    char buffer[4096];
    const ssize_t got = read(output_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return true;
    // A terminal's master reads EIO once the program has closed the slave.
    if (got <= 0) return false;
    output_.append(buffer, static_cast<size_t>(got));
    return true;
}

size_t InteractiveProgram::wait_for(const std::string& text, size_t from, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        const size_t found = output_.find(text, from);
        // The result can serve as the next `from`: with "ab> " and the text "> ", the match at 2
        // gives 4, so the same prompt is not found twice.
        if (found != std::string::npos) return found + text.size();
        if (Clock::now() >= deadline || !read_some(remaining_ms(deadline))) break;
    }
    const size_t found = output_.find(text, from);
    return found != std::string::npos ? found + text.size() : std::string::npos;
}

int InteractiveProgram::wait_for_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!has_exited_) {
        // Keep reading, so that a program writing at its end is not held up.
        read_some(10);
        if (wait_for_child(pid_, &status_, WNOHANG) == pid_) has_exited_ = true;
        else if (Clock::now() >= deadline) return -1;
    }
    // Output written just before the exit may still be waiting, so it is read until nothing is
    // left.
    while (read_some(0) && output_fd_ >= 0) {
        pollfd ready {output_fd_, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) break;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

} // namespace nimbra::test
