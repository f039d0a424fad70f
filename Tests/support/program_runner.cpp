/*
 * Runs programs to their end in a forked child and returns their result, with small helpers for
 * reading text and files. The child replaces itself with the program, so the exit status is the
 * program's own unless the setup failed.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace nimbra::test {

[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed. _exit leaves the exit handlers copied from the parent alone.
    _exit(127);
}

ChildResult run_program(const std::string& program, const std::vector<std::string>& arguments) {
    return run_in_child([&] { exec_program(program, arguments); });
}

ChildResult run_program_to_file(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& stdout_path) {
    return run_in_child([&] {
        const int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 126 tells a failed redirection from the 127 of a program that could not be run.
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
        close(fd);
        exec_program(program, arguments);
    });
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

} // namespace nimbra::test
