/*
 * Builds expected console lines and brings captured ones into the same form, so that the two can
 * be compared as plain text. The builders write "(N)" where a log line has its milliseconds, and
 * masking puts the same "(N)" into real output. The layout is therefore held twice, in the
 * builders and in the header pattern, and both must change together.
 */
#include "console_lines.h"

#include "program_runner.h"

#include <regex>

namespace nimbra::test {

namespace {

const std::string ESC = "\033";

std::string log_line(const std::string& colour, char letter, const std::string& tag, const std::string& message) {
    return colour + " " + letter + " (N) " + tag + " " + message + ESC + "[0m";
}

// Colour (possibly none), level letter, timestamp.
const std::regex& log_header() {
    // Group 1 keeps colour and letter, so " I (1234) tag" becomes " I (N) tag". The anchor leaves
    // bracketed numbers inside a message alone.
    static const std::regex pattern(R"(^((?:\x1b\[[0-9;]*m)? [EWIDV?]) \(\d+\) )");
    return pattern;
}

} // namespace

std::string debug_line(const std::string& tag, const std::string& message) {
    return log_line(ESC + "[36m", 'D', tag, message);
}

std::string info_line(const std::string& tag, const std::string& message) {
    return log_line(ESC + "[32m", 'I', tag, message);
}

std::string error_line(const std::string& tag, const std::string& message) {
    return log_line(ESC + "[1;31m", 'E', tag, message);
}

std::string error_line_start(const std::string& tag, const std::string& first_line) {
    return ESC + "[1;31m E (N) " + tag + " " + first_line;
}

std::string mask_line(const std::string& line) {
    static const std::regex version(R"(doctest version is "\d+\.\d+\.\d+")");
    const std::string masked = std::regex_replace(line, log_header(), "$1 (N) ");
    return std::regex_replace(masked, version, "doctest version is \"X\"");
}

std::vector<std::string> masked_lines(const std::string& text) {
    std::vector<std::string> lines = split_lines(text);
    for (auto& line : lines) line = mask_line(line);
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

bool is_log_line(const std::string& line) {
    return std::regex_search(line, log_header());
}

} // namespace nimbra::test
