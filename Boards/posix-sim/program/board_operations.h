// The board's operations: one table of commands (name, arguments, help,
// handler) that both faces of the board view use. The console runs a line
// the user typed, the page sends the line its button stands for; neither
// holds logic of its own.
#pragma once

#include <string>
#include <vector>

namespace board {

struct CommandResult {
    bool ok;
    // What the command has to say: its answer, or a one-line error followed
    // by the usage. Lines end with a newline.
    std::string text;
};

using Arguments = std::vector<std::string>;

struct BoardOperation {
    const char* name;
    // The arguments in the usage line ("NAME R G B"); upper-case words are
    // values, lower-case words are typed as they stand.
    const char* arguments;
    const char* help;
    // Fewest and most arguments after the name.
    size_t min_arguments;
    size_t max_arguments;
    CommandResult (*handler)(const Arguments& arguments);
};

// The table, in the order help lists it.
const std::vector<BoardOperation>& board_operations();

// Splits `line` at blanks and runs the operation it names. An empty line is
// ok with no text. Must be called from a task: the handlers call drivers.
CommandResult run_board_command(const std::string& line);

// "usage: led NAME R G B" with a newline.
std::string usage_of(const BoardOperation& operation);

// The names that completion offers for values, read once from a task.
struct CompletionNames {
    std::vector<std::string> devices;
    std::vector<std::string> services;
};
CompletionNames read_completion_names();

// The words that may follow `words` (the complete words typed so far) on a
// line: command names, then device names, service ids, log levels or fixed
// words as the operation's arguments say. Any thread.
std::vector<std::string> completions_after(const Arguments& words, const CompletionNames& names);

} // namespace board
