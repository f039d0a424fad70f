/*
 * Swaps the descriptor behind standard output for a temporary file while a body runs, then splits
 * the captured text into level, tag and message. Because the swap is at descriptor level, it also
 * catches output that bypasses stdio. log_of chains capture, parsing and a filter by tag; the
 * stream operators print the results.
 */
#include "log_capture.h"

#include <cstdio>
#include <unistd.h>

namespace nimbra::test {

std::string capture_stdout(const std::function<void()>& body) {
    std::FILE* sink = std::tmpfile();
    if (sink == nullptr) return {};
    // Text buffered earlier must go to the real output, not into the capture. The flush after the
    // body likewise has to come before the descriptor is restored.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    body();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string text;
    std::rewind(sink);
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), sink)) > 0) text.append(buffer, count);
    std::fclose(sink);
    return text;
}

std::vector<LogLine> parse_log(const std::string& text) {
    // A line: colour, " L (ms) tag message", reset. Messages with a newline
    // inside are cut at it.
    static const std::string reset = "\x1b[0m";
    std::vector<LogLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;

        // For " I (12) net up", open is 2 and close is 6: the level is at 1, the tag runs from 8
        // to 11 and the message is "up". Requiring open to be at least 2 keeps both look-backs
        // inside the line.
        const size_t open = line.find(" (");
        const size_t close = line.find(") ", open == std::string::npos ? 0 : open);
        if (open == std::string::npos || open < 2 || close == std::string::npos) continue;
        if (line[open - 2] != ' ') continue;
        const size_t tag_end = line.find(' ', close + 2);
        if (tag_end == std::string::npos) continue;
        std::string message = line.substr(tag_end + 1);
        if (message.size() >= reset.size() && message.ends_with(reset)) {
            message.resize(message.size() - reset.size());
        }
        lines.push_back({line[open - 1], line.substr(close + 2, tag_end - close - 2), message});
    }
    return lines;
}

std::vector<LogLine> log_of(const std::string& tag, const std::function<void()>& body) {
    std::vector<LogLine> lines;
    for (LogLine& line : parse_log(capture_stdout(body))) {
        if (line.tag == tag) lines.push_back(std::move(line));
    }
    return lines;
}

std::ostream& operator<<(std::ostream& stream, const LogLine& line) {
    return stream << line.level << ' ' << line.tag << ' ' << line.message;
}

std::ostream& operator<<(std::ostream& stream, const std::vector<LogLine>& lines) {
    stream << '{';
    for (size_t i = 0; i < lines.size(); i++) stream << (i == 0 ? "" : ", ") << '"' << lines[i] << '"';
    return stream << '}';
}

} // namespace nimbra::test
