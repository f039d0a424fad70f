// Runs a program in a child process and collects how it ended and what it
// wrote.
#pragma once

#include "child_process.h"

#include <string>
#include <vector>

namespace nimbra::test {

// Runs in a forked child: replaces it with `program` run with `arguments`.
// Exit status 127 tells that the program could not be started.
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& arguments);

// Runs `program` with `arguments`; its standard output and error are pipes.
ChildResult run_program(const std::string& program, const std::vector<std::string>& arguments);

// As run_program, but with standard output redirected to the file at
// `stdout_path` (created or truncated); ChildResult::out stays empty.
ChildResult run_program_to_file(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& stdout_path);

// The text split into lines, without their line ends; a last line without an
// end is kept.
std::vector<std::string> split_lines(const std::string& text);

// The file's whole contents ("" when it cannot be read).
std::string read_file(const std::string& path);

} // namespace nimbra::test
