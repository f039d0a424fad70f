/*
 * Swaps descriptor 1 for a pipe and lets one thread split what arrives into lines. Each line goes
 * through pass_on: written to the original output if its level is shown, then numbered and kept,
 * then announced to the listener. One Tee holds the state, with one mutex for the kept lines and
 * another for the output. The listener must be set before the start, and the stop drains the pipe
 * before it closes the descriptors.
 */
#include "log_tee.h"

#include "plain_thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace board {

namespace {

// Longer lines are cut here: the kept lines stay bounded.
constexpr size_t MAX_LINE_BYTES = 4096;

struct Tee {
    std::mutex lines_mutex;
    std::deque<LogEntry> lines;
    // Goes on counting when old lines are dropped, so a number never names two lines.
    uint64_t last_number = 0;

    // Held while writing on the original output, so that console text and
    // passed-on lines come out whole.
    std::mutex output_mutex;
    int original_output = -1;
    int read_end = -1;
    pthread_t thread {};
    bool is_running = false;
    // Never reset, so the exit status can still be taken from it after the tee has stopped.
    std::atomic<bool> has_write_failed {false};
    std::atomic<char> level {'V'};

    void (*notify)(void*) = nullptr;
    void* notify_context = nullptr;
    void (*hide_prompt)() = nullptr;
    void (*show_prompt)() = nullptr;
};

Tee& tee() {
    static Tee instance;
    return instance;
}

int level_rank(char letter) {
    const char* const order = "EWIDV";
    const char* found = letter != 0 ? std::strchr(order, letter) : nullptr;
    return found != nullptr ? static_cast<int>(found - order) : -1;
}

// Writes everything or records the failure (output mutex held).
void write_original(Tee& state, const char* data, size_t size) {
    if (state.has_write_failed.load()) return;
    while (size > 0) {
        const ssize_t written = write(state.original_output, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Reported once, at the exit (output_status.h).
            state.has_write_failed.store(true);
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

bool is_shown(const Tee& state, const std::string& line) {
    // Rank grows with detail: at level 'I' (2) a 'W' line (1) is shown and a 'D' line (3) is not.
    // Lines without a known level rank -1 and are shown at any level.
    const int rank = level_rank(log_line_level(line));
    return rank < 0 || rank <= level_rank(state.level.load());
}

void pass_on(Tee& state, std::string line) {
    if (is_shown(state, line)) {
        std::lock_guard<std::mutex> guard(state.output_mutex);
        // The hooks run with output_mutex held, so they must not call log_tee_write_console, which
        // locks it again.
        if (state.hide_prompt != nullptr) state.hide_prompt();
        line += '\n';
        write_original(state, line.data(), line.size());
        line.pop_back();
        if (state.show_prompt != nullptr) state.show_prompt();
    }
    {
        std::lock_guard<std::mutex> guard(state.lines_mutex);
        state.lines.push_back({++state.last_number, std::move(line)});
        if (state.lines.size() > LOG_TEE_KEPT_LINES) state.lines.pop_front();
    }
    // Called with both mutexes free, so the listener may read the kept lines.
    if (state.notify != nullptr) state.notify(state.notify_context);
}

void read_until_end(void*) {
    Tee& state = tee();
    std::string line;
    char buffer[4096];
    while (true) {
        const ssize_t got = read(state.read_end, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t index = 0; index < got; index++) {
            if (buffer[index] == '\n') {
                pass_on(state, std::move(line));
                line.clear();
            } else if (line.size() < MAX_LINE_BYTES) {
                // Bytes past the limit are dropped up to the next line end: of a 5000-byte line
                // the first 4096 remain.
                line += buffer[index];
            }
        }
    }
    if (!line.empty()) pass_on(state, std::move(line));
}

} // namespace

bool log_tee_start() {
    Tee& state = tee();
    // Text buffered so far belongs on the original output, not in the pipe.
    std::fflush(stdout);
    int ends[2];
    if (pipe(ends) != 0) return false;
    state.original_output = dup(STDOUT_FILENO);
    if (state.original_output < 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        if (state.original_output >= 0) close(state.original_output);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    // With this copy open the reader would never see the pipe's end.
    close(ends[1]);
    state.read_end = ends[0];
    state.is_running = start_plain_thread(&state.thread, read_until_end, nullptr);
    if (!state.is_running) {
        dup2(state.original_output, STDOUT_FILENO);
        close(state.original_output);
        close(state.read_end);
        state.original_output = -1;
        return false;
    }
    return true;
}

void log_tee_stop() {
    Tee& state = tee();
    if (!state.is_running) return;
    // Pushes buffered text into the pipe while descriptor 1 still leads there.
    std::fflush(stdout);
    // Descriptor 1 held the pipe's only write end: the reader sees its end.
    dup2(state.original_output, STDOUT_FILENO);
    pthread_join(state.thread, nullptr);
    state.is_running = false;
    // Closed only after the join, as the reader uses both descriptors until it ends.
    close(state.read_end);
    close(state.original_output);
    state.original_output = -1;
}

bool log_tee_has_write_failed() {
    return tee().has_write_failed.load();
}

void log_tee_set_level(char level) {
    tee().level.store(level);
}

char log_tee_level() {
    return tee().level.load();
}

std::vector<LogEntry> log_tee_lines_after(uint64_t after, size_t limit, uint64_t* first_number) {
    Tee& state = tee();
    std::lock_guard<std::mutex> guard(state.lines_mutex);
    *first_number = state.lines.empty() ? state.last_number + 1 : state.lines.front().number;
    // After 620 lines, 121 to 620 are kept: `after` 100 with limit 50 gives 121 to 170 and
    // *first_number 121, which shows that 101 to 120 are gone.
    std::vector<LogEntry> found;
    for (const LogEntry& entry : state.lines) {
        if (entry.number <= after) continue;
        if (found.size() == limit) break;
        found.push_back(entry);
    }
    return found;
}

uint64_t log_tee_last_number() {
    Tee& state = tee();
    std::lock_guard<std::mutex> guard(state.lines_mutex);
    return state.last_number;
}

void log_tee_set_listener(void (*notify)(void*), void* context) {
    tee().notify = notify;
    tee().notify_context = context;
}

void log_tee_write_console(const std::string& text) {
    Tee& state = tee();
    std::lock_guard<std::mutex> guard(state.output_mutex);
    if (state.original_output < 0) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    if (state.hide_prompt != nullptr) state.hide_prompt();
    write_original(state, text.data(), text.size());
    if (state.show_prompt != nullptr) state.show_prompt();
}

int log_tee_original_output() {
    return tee().original_output >= 0 ? tee().original_output : STDOUT_FILENO;
}

void log_tee_set_prompt_hooks(void (*hide)(), void (*show)()) {
    Tee& state = tee();
    std::lock_guard<std::mutex> guard(state.output_mutex);
    state.hide_prompt = hide;
    state.show_prompt = show;
}

void log_tee_with_output_locked(void (*body)(void*), void* context) {
    std::lock_guard<std::mutex> guard(tee().output_mutex);
    // The mutex is not recursive, so body must not call log_tee_write_console.
    body(context);
}

char log_line_level(const std::string& line) {
    // "\033[32m I (12) tag message\033[0m": the letter after the colour and a blank.
    size_t at = 0;
    if (line.compare(0, 2, "\033[") == 0) {
        at = line.find('m');
        if (at == std::string::npos) return 0;
        // For "\033[32m I (12)" the 'm' is at 4, so the blank is at 5, the letter at 6 and the
        // next blank at 7.
        at++;
    }
    if (at + 3 > line.size() || line[at] != ' ' || line[at + 2] != ' ') return 0;
    const char letter = line[at + 1];
    // A '?' is returned as a level but has no rank, so is_shown lets such a line pass.
    return level_rank(letter) >= 0 || letter == '?' ? letter : 0;
}

} // namespace board
