// The console lines that the check programs write, as the tests expect them:
// log lines with their timestamp masked as "(N)", the runner's version
// figure masked as "X".
#pragma once

#include <string>
#include <vector>

namespace nimbra::test {

// A log line as log_generic writes it, with the timestamp masked.
std::string debug_line(const std::string& tag, const std::string& message);
std::string info_line(const std::string& tag, const std::string& message);
std::string error_line(const std::string& tag, const std::string& message);

// The first console line of an error-level message that spans several lines:
// the colour stays on and the reset comes only after the last line.
std::string error_line_start(const std::string& tag, const std::string& first_line);

// Masks the milliseconds of a log line and the runner's version figure.
std::string mask_line(const std::string& line);

// The lines of `text`, each masked.
std::vector<std::string> masked_lines(const std::string& text);

// The lines joined with "\n" after each, so that a failed comparison shows
// both texts whole.
std::string join_lines(const std::vector<std::string>& lines);

// True when the line is a log line of any level.
bool is_log_line(const std::string& line);

} // namespace nimbra::test
