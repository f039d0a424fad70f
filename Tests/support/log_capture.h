// Captures what a piece of code writes to standard output and reads the
// kernel's log lines back out of it.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace nimbra::test {

// Runs `body` with standard output sent to a temporary file and returns what
// was written. Checks inside `body` would report into the capture: keep them
// outside.
std::string capture_stdout(const std::function<void()>& body);

struct LogLine {
    char level; // 'E', 'W', 'I', 'D', 'V' or '?'
    std::string tag;
    std::string message;

    bool operator==(const LogLine&) const = default;
};

// The log lines found in `text`, in order; anything else is skipped.
std::vector<LogLine> parse_log(const std::string& text);

// The log lines of `body` under `tag`, in order.
std::vector<LogLine> log_of(const std::string& tag, const std::function<void()>& body);

std::ostream& operator<<(std::ostream& stream, const LogLine& line);
std::ostream& operator<<(std::ostream& stream, const std::vector<LogLine>& lines);

} // namespace nimbra::test
