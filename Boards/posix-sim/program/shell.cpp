// The console's thread waits for input with poll(), so that it can notice a
// stop asked for elsewhere (Ctrl-C, the page's exit). On a terminal it feeds
// libedit's readline interface one character at a time with the tee's output
// held, so that log lines passed on meanwhile clear the prompt and draw it
// again instead of cutting into the line being edited.
#include "shell.h"

#include "board_bridge.h"
#include "log_tee.h"
#include "plain_thread.h"
#include "stop_request.h"

#include <editline/readline.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace board {

namespace {

constexpr int POLL_MS = 100;
const char* const PROMPT = "board> ";

struct Shell {
    pthread_t thread {};
    bool is_running = false;
    std::atomic<bool> is_stopping {false};
    bool is_terminal = false;
    FILE* terminal_output = nullptr;
    CompletionNames names;
    // Set by the line handler: the line read, or end of input.
    std::string pending_line;
    bool has_pending_line = false;
    bool has_ended_input = false;
    bool is_prompt_shown = false;
};

Shell shell;

void run_line(const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    const CommandResult result = board_bridge_run(line);
    log_tee_write_console(result.text);
}

// Reads plain lines from a pipe or a file.
void read_plain_lines() {
    std::string line;
    char buffer[1024];
    while (!shell.is_stopping.load() && !is_stop_requested()) {
        pollfd input {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, POLL_MS);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t got = ready > 0 ? read(STDIN_FILENO, buffer, sizeof buffer) : -1;
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t index = 0; index < got; index++) {
            if (buffer[index] != '\n') {
                line += buffer[index];
                continue;
            }
            run_line(line);
            line.clear();
            if (shell.is_stopping.load() || is_stop_requested()) return;
        }
    }
    if (!line.empty() && !shell.is_stopping.load()) run_line(line);
}

// Tee hooks, called with the output held.
void hide_prompt() {
    if (!shell.is_prompt_shown) return;
    std::fputs("\r\033[K", shell.terminal_output);
    std::fflush(shell.terminal_output);
}

void show_prompt() {
    if (!shell.is_prompt_shown) return;
    rl_forced_update_display();
    std::fflush(shell.terminal_output);
}

void take_line(char* line) {
    if (line == nullptr) {
        shell.has_ended_input = true;
    } else {
        if (line[0] != '\0') add_history(line);
        shell.pending_line = line;
        shell.has_pending_line = true;
        std::free(line);
    }
}

void install_handler(void*) {
    rl_callback_handler_install(PROMPT, take_line);
    shell.is_prompt_shown = true;
    std::fflush(shell.terminal_output);
}

void read_one_character(void*) {
    rl_callback_read_char();
    if (shell.has_pending_line || shell.has_ended_input) {
        // The line is done: the prompt comes back after its answer.
        rl_callback_handler_remove();
        shell.is_prompt_shown = false;
        std::fputs(shell.has_ended_input ? "\n" : "", shell.terminal_output);
        std::fflush(shell.terminal_output);
    }
}

void remove_handler(void*) {
    if (!shell.is_prompt_shown) return;
    rl_callback_handler_remove();
    shell.is_prompt_shown = false;
    std::fputs("\n", shell.terminal_output);
    std::fflush(shell.terminal_output);
}

char* offer_next(const char* text, int state) {
    static std::vector<std::string> offered;
    static size_t next = 0;
    if (state == 0) {
        // The words before the one being completed.
        const std::string before(rl_line_buffer, static_cast<size_t>(rl_point) - std::strlen(text));
        Arguments words;
        size_t at = 0;
        while ((at = before.find_first_not_of(' ', at)) != std::string::npos) {
            const size_t end = before.find(' ', at);
            words.push_back(before.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
        offered = completions_after(words, shell.names);
        next = 0;
    }
    while (next < offered.size()) {
        const std::string& word = offered[next++];
        if (word.compare(0, std::strlen(text), text) == 0) return strdup(word.c_str());
    }
    return nullptr;
}

char** complete(const char* text, int /*start*/, int /*end*/) {
    rl_attempted_completion_over = 1;
    return rl_completion_matches(text, offer_next);
}

void edit_lines() {
    rl_readline_name = "nimbra-posix-board";
    rl_instream = stdin;
    rl_outstream = shell.terminal_output;
    rl_attempted_completion_function = complete;
    log_tee_set_prompt_hooks(hide_prompt, show_prompt);
    log_tee_with_output_locked(install_handler, nullptr);
    while (!shell.is_stopping.load() && !is_stop_requested()) {
        pollfd input {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, POLL_MS);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0 || (input.revents & (POLLIN | POLLHUP)) == 0) break;
        log_tee_with_output_locked(read_one_character, nullptr);
        if (shell.has_pending_line) {
            shell.has_pending_line = false;
            run_line(shell.pending_line);
            if (shell.is_stopping.load() || is_stop_requested()) break;
            log_tee_with_output_locked(install_handler, nullptr);
        }
        if (shell.has_ended_input) break;
    }
    log_tee_with_output_locked(remove_handler, nullptr);
    log_tee_set_prompt_hooks(nullptr, nullptr);
}

void run_console(void*) {
    if (shell.is_terminal) edit_lines();
    else read_plain_lines();
    // End of input or exit: the board stops; a stop asked elsewhere stays as it is.
    request_stop();
}

} // namespace

bool shell_start(const CompletionNames& names) {
    shell.names = names;
    const int output = log_tee_original_output();
    shell.is_terminal = isatty(STDIN_FILENO) == 1 && isatty(output) == 1;
    if (shell.is_terminal) {
        const int copy = dup(output);
        shell.terminal_output = copy >= 0 ? fdopen(copy, "w") : nullptr;
        if (shell.terminal_output == nullptr) {
            if (copy >= 0) close(copy);
            shell.is_terminal = false;
        }
    }
    shell.is_running = start_plain_thread(&shell.thread, run_console, nullptr);
    return shell.is_running;
}

void shell_stop() {
    if (!shell.is_running) return;
    shell.is_stopping.store(true);
    pthread_join(shell.thread, nullptr);
    shell.is_running = false;
    if (shell.terminal_output != nullptr) std::fclose(shell.terminal_output);
    shell.terminal_output = nullptr;
}

} // namespace board
