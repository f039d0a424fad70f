// The board's standard output, copied for the board view. While the tee
// runs, file descriptor 1 is a pipe: a plain thread reads it line by line,
// writes each line on to the original output (unless the line is a log line
// below the view's log level) and keeps the last LOG_TEE_KEPT_LINES lines,
// numbered, for the page. The console writes its own text on the original
// output through log_tee_write_console, so that prompts and log lines do not
// cut into each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board {

constexpr size_t LOG_TEE_KEPT_LINES = 500;

// Starts the tee; false (nothing changed) when the pipe or the thread cannot
// be made.
bool log_tee_start();

// Flushes standard output, puts the original output back on descriptor 1
// and joins the thread after it has passed on every line. Nothing when the
// tee does not run.
void log_tee_stop();

// True when a write to the original output failed; the exit status says so
// (output_status.h). Later lines are kept for the page but not written.
bool log_tee_has_write_failed();

// The level letters shown: a log line whose level is past `level` is kept
// for the page but hidden there and on the console. 'E', 'W', 'I', 'D', 'V'.
void log_tee_set_level(char level);
char log_tee_level();

struct LogEntry {
    uint64_t number; // from 1, one per line
    std::string text; // without the line end, colour codes kept
};

// The kept lines numbered above `after`, oldest first, at most `limit`;
// *first_number is the number of the oldest line still kept (lines before
// it were dropped for room).
std::vector<LogEntry> log_tee_lines_after(uint64_t after, size_t limit, uint64_t* first_number);

// The number of the last line, 0 before the first.
uint64_t log_tee_last_number();

// Calls `notify(context)` (from the tee's thread) after each new line; one
// listener, set before log_tee_start.
void log_tee_set_listener(void (*notify)(void*), void* context);

// Writes text on the original output; while a console prompt is shown it is
// cleared first and drawn again after, as before each passed-on line.
void log_tee_write_console(const std::string& text);

// The descriptor of the original output while the tee runs, else 1.
int log_tee_original_output();

// The console's prompt handling, called from the tee's thread around each
// passed-on line: `hide` clears the prompt line, `show` draws it again.
// Either may be null.
void log_tee_set_prompt_hooks(void (*hide)(), void (*show)());

// Runs `body(context)` with the output held, so that no line is passed on
// meanwhile (the console edits its line inside).
void log_tee_with_output_locked(void (*body)(void*), void* context);

// The level letter of a log line ("\033[32m I (12) tag ...") or 0.
char log_line_level(const std::string& line);

} // namespace board
