// Runs a program that one talks to while it runs: its standard input is a
// pipe or a pseudo-terminal, and what it writes is read as it comes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace nimbra::test {

class InteractiveProgram {
public:
    enum class Input {
        // Standard input a pipe; standard output and error one pipe.
        PIPE,
        // All three the slave of a pseudo-terminal (80 columns), as in a terminal window.
        TERMINAL,
    };

    InteractiveProgram(const std::string& program, const std::vector<std::string>& arguments, Input input);
    // Kills the program when it still runs.
    ~InteractiveProgram();
    InteractiveProgram(const InteractiveProgram&) = delete;
    InteractiveProgram& operator=(const InteractiveProgram&) = delete;

    bool is_started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes `text` to the program's input; false when that fails.
    bool send(const std::string& text);
    // Ends the input (a pipe is closed; a terminal gets Ctrl-D).
    void end_input();

    // Reads until the output after position `from` holds `text`; the
    // position just past it, or std::string::npos after `timeout_ms`.
    size_t wait_for(const std::string& text, size_t from = 0, int timeout_ms = 10000);
    // Everything read so far.
    const std::string& output() const { return output_; }

    // Waits for the end and gives the exit status; -1 after `timeout_ms` or
    // when it ended by a signal.
    int wait_for_exit(int timeout_ms = 10000);

private:
    // Reads what is there, waiting up to `timeout_ms`; false at the end of the output.
    bool read_some(int timeout_ms);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_fd_ = -1;
    bool is_terminal_ = false;
    bool has_exited_ = false;
    int status_ = 0;
    std::string output_;
};

} // namespace nimbra::test
