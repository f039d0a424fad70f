// nimbra-posix-board --shell: the console through a pipe, as a script would
// drive it, and through a pseudo-terminal, as a person types: answers, one-
// line errors with the usage, line editing, history, completion, and a clean
// end on exit or end of input.
#include "child_process.h"
#include "interactive_program.h"

#include <doctest/doctest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using nimbra::test::InteractiveProgram;

namespace {

const std::string BOARD = BOARD_PROGRAM;

// Counts matches that do not overlap, because the search resumes behind the last one: "aa" occurs
// twice in "aaaa". `part` must not be empty, or the position would never advance.
size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) count++;
    return count;
}

// `line` is sent with a newline added. `error` is a whole line with its end, while `usage` may be
// just the beginning of one, as for the unknown command, whose usage goes on with more names.
struct BadLine {
    const char* line;
    const char* error;
    const char* usage;
};

// Each is refused with one error line and the usage; the board goes on.
const std::vector<BadLine> BAD_LINES = {
    {"frobnicate", "error: unknown command 'frobnicate'\n", "usage: one of help, devices,"},
    {"led nope 1 2 3", "error: no device named 'nope'\n", "usage: led NAME R G B\n"},
    {"led led-gpio 256 0 0", "error: '256' is not a level from 0 to 255\n", "usage: led NAME R G B\n"},
    {"led led-gpio 1 2", "error: wrong number of arguments for led\n", "usage: led NAME R G B\n"},
    {"led backlight-pwm 1 2 3", "error: 'backlight-pwm' is not an RGB LED\n", "usage: led NAME R G B\n"},
    {"backlight backlight-pwm 256", "error: '256' is not a level from 0 to 255\n", "usage: backlight NAME LEVEL\n"},
    {"backlight backlight-gpio -1", "error: '-1' is not a level from 0 to 1\n", "usage: backlight NAME LEVEL\n"},
    {"gpio gpio0 32", "error: '32' is not a pin from 0 to 31\n", "usage: gpio NAME PIN [0|1]\n"},
    {"gpio gpio0 2 1", "error: gpio0 pin 2 is an output; only inputs can be driven\n", "usage: gpio NAME PIN [0|1]\n"},
    {"gpio gpio0 7 2", "error: '2' is not a level (0 or 1)\n", "usage: gpio NAME PIN [0|1]\n"},
    {"gpio led-gpio 7", "error: no simulated GPIO controller named 'led-gpio'\n", "usage: gpio NAME PIN [0|1]\n"},
    {"wifi connect", "error: unknown Wi-Fi command 'connect'\n", "usage: wifi scan\n"},
    {"start nothing", "error: no service named 'nothing'\n", "usage: start ID\n"},
    {"stop nothing", "error: no service named 'nothing'\n", "usage: stop ID\n"},
    {"log loud", "error: 'loud' is not a level (error, warning, info, debug, verbose)\n", "usage: log LEVEL\n"},
    {"device nope", "error: no device named 'nope'\n", "usage: device NAME\n"},
    {"battery now", "error: wrong number of arguments for battery\n", "usage: battery\n"},
};

} // namespace

TEST_CASE("console through a pipe: answers, errors with the usage, and the end of input ends the board with 0") {
    InteractiveProgram board(BOARD, {"--shell"}, InteractiveProgram::Input::PIPE);
    REQUIRE(board.is_started());

    REQUIRE(board.send("help\n"));
    for (const char* call : {"led NAME R G B", "backlight NAME LEVEL", "gpio NAME PIN [0|1]", "wifi scan", "start ID",
                             "stop ID", "log LEVEL", "exit", "device NAME", "devices", "battery", "tasks", "services"}) {
        // The two leading spaces are the indent of the help list; they keep a short word such as
        // "exit" from matching inside other text.
        CHECK_MESSAGE(board.wait_for(std::string("  ") + call) != std::string::npos, call);
    }

    for (const BadLine& bad : BAD_LINES) {
        CAPTURE(bad.line);
        // Noted before sending, so that the searches below cannot be satisfied by the answer to an
        // earlier line.
        const size_t from = board.output().size();
        REQUIRE(board.send(std::string(bad.line) + "\n"));
        // The position returned lies just behind the match. The usage is therefore the very next
        // text if its own end is at `error_end` plus its length: for "usage: battery\n", 15
        // characters further on.
        const size_t error_end = board.wait_for(bad.error, from);
        REQUIRE(error_end != std::string::npos);
        // The usage is the very next line.
        CHECK(board.wait_for(bad.usage, error_end) == error_end + std::string(bad.usage).size());
        // The board goes on: the next command is answered.
        REQUIRE(board.send("battery\n"));
        CHECK(board.wait_for(" mV, ", error_end) != std::string::npos);
    }

    size_t from = board.output().size();
    // Two commands in one write: the console has to split its input at the newlines and answer
    // both.
    REQUIRE(board.send("led led-gpio 0 255 0\ndevice led-gpio\n"));
    CHECK(board.wait_for("led-gpio colour (0, 255, 0)\n", from) != std::string::npos);
    // The answer to the second command; the first one's ends right after the bracket. The pins
    // follow the colour: only green is above zero, and only pin 3 is high.
    CHECK(board.wait_for("led-gpio colour (0, 255, 0), gpio0 pin 2 low, gpio0 pin 3 high, gpio0 pin 4 low\n", from) !=
          std::string::npos);

    from = board.output().size();
    REQUIRE(board.send("gpio gpio0 9 1\ngpio gpio0 9\n"));
    // Moves behind the answer to the first command, so the next check needs a second such line,
    // the one from reading the pin back.
    from = board.wait_for("gpio0 pin 9 unused high\n", from);
    CHECK(board.wait_for("gpio0 pin 9 unused high\n", from) != std::string::npos);

    from = board.output().size();
    REQUIRE(board.send("stop board-demo\nservices\nstart board-demo\nservices\n"));
    CHECK(board.wait_for("stopped board-demo\n", from) != std::string::npos);
    // The padding between name and state is part of the match, which ties it to the table that
    // `services` prints and not to the "stopped board-demo" answer.
    CHECK(board.wait_for("board-demo           stopped\n", from) != std::string::npos);
    CHECK(board.wait_for("started board-demo\n", from) != std::string::npos);
    CHECK(board.wait_for("board-demo           started\n", from) != std::string::npos);

    from = board.output().size();
    REQUIRE(board.send("tasks\n"));
    CHECK(board.wait_for("board_view       ", from) != std::string::npos);
    CHECK(board.wait_for("IDLE             ", from) != std::string::npos);

    from = board.output().size();
    REQUIRE(board.send("wifi scan\n"));
    CHECK(board.wait_for("wifi0 found 5 networks\n", from) != std::string::npos);
    CHECK(board.wait_for("Home Wifi", from) != std::string::npos);

    // Ends the input without an exit command, which must be a regular way to stop the board.
    board.end_input();
    CHECK(board.wait_for_exit() == 0);
    CHECK(board.output().find("stop requested, stopping") != std::string::npos);
}

TEST_CASE("console through a pipe: exit ends the board with 0, and log hides the lower levels") {
    InteractiveProgram board(BOARD, {"--shell"}, InteractiveProgram::Input::PIPE);
    REQUIRE(board.is_started());
    REQUIRE(board.send("log error\n"));
    // The searches below start here, so log lines written before the level changed do not count.
    const size_t set_at = board.wait_for("log level error\n");
    REQUIRE(set_at != std::string::npos);
    // An info line of a command is no longer passed on; its answer is.
    REQUIRE(board.send("led led-pwm 1 2 3\n"));
    const size_t answered = board.wait_for("led-pwm colour (1, 2, 3)\n", set_at);
    REQUIRE(answered != std::string::npos);
    REQUIRE(board.send("exit\n"));
    CHECK(board.wait_for("stopping the board\n", answered) != std::string::npos);
    CHECK(board.wait_for_exit() == 0);
    // Checked only after the board has ended. That a line is absent can be judged only once the
    // whole output is there.
    CHECK(board.output().find("board_view led-pwm colour", set_at) == std::string::npos);
}

TEST_CASE("console on a terminal: editing keys, history and completion") {
    InteractiveProgram board(BOARD, {"--shell"}, InteractiveProgram::Input::TERMINAL);
    REQUIRE(board.is_started());
    // Keys are typed at the prompt, as a person would: before it, the
    // terminal is still in its own line mode.
    size_t from = board.wait_for("board> ");
    REQUIRE(from != std::string::npos);
    // Quiet the log so that the prompt stays put while keys are typed.
    REQUIRE(board.send("log error\r"));
    from = board.wait_for("log level error", from);
    REQUIRE(from != std::string::npos);
    // Moves `from` behind the next prompt. `from` is captured by reference, so the searches that
    // follow skip everything printed before that prompt.
    auto at_prompt = [&] {
        from = board.wait_for("board> ", from);
        REQUIRE(from != std::string::npos);
    };
    at_prompt();

    // doctest runs the test case again from the top for each subcase, so each one has a freshly
    // started board with an empty line.
    SUBCASE("Home and Delete mend a typo at the start of the line") {
        // "xbattery", then Ctrl-A (start of line) and Ctrl-D (delete under the cursor).
        REQUIRE(board.send("xbattery\x01\x04\r"));
        // The battery answer can appear only if the leading "x" was gone when the line was
        // entered.
        CHECK(board.wait_for(" mV, ", from) != std::string::npos);
        CHECK(board.output().find("unknown command 'xbattery'", from) == std::string::npos);
    }
    SUBCASE("left arrow and Backspace mend a typo inside the line") {
        // "199", two steps left and Backspace: the 1 goes.
        REQUIRE(board.send("led led-gpio 0 0 199\x1b[D\x1b[D\x7f\r"));
        // Two steps left from the end of "199" put the cursor behind the 1, the character that
        // Backspace removes, so 99 arrives as the blue level.
        CHECK(board.wait_for("led-gpio colour (0, 0, 99)", from) != std::string::npos);
    }
    SUBCASE("Up brings the last line back") {
        REQUIRE(board.send("led led-pwm 7 8 9\r"));
        from = board.wait_for("led-pwm colour (7, 8, 9)", from);
        REQUIRE(from != std::string::npos);
        // Without this wait the Up key could arrive while the previous command is still being
        // answered.
        at_prompt();
        REQUIRE(board.send("\x1b[A\r"));
        // `from` is already behind the first answer and the prompt after it, so this match must
        // come from the repeated command.
        CHECK(board.wait_for("led-pwm colour (7, 8, 9)", from) != std::string::npos);
    }
    SUBCASE("Tab completes a command and a device name") {
        REQUIRE(board.send("batt\t\r"));
        from = board.wait_for(" mV, ", from);
        REQUIRE(from != std::string::npos);
        at_prompt();
        // The "p" is needed: there is also a device named backlight-gpio, so "backlight-" alone
        // would fit two names.
        REQUIRE(board.send("device backlight-p\t\r"));
        CHECK(board.wait_for("type backlight", from) != std::string::npos);
        CHECK(board.wait_for("brightness ", from) != std::string::npos);
    }
    SUBCASE("an unknown command gets its error and the prompt comes back") {
        REQUIRE(board.send("frobnicate\r"));
        // Moves behind the error, so the prompt awaited after the subcases is the one that follows
        // it.
        from = board.wait_for("error: unknown command 'frobnicate'", from);
        REQUIRE(from != std::string::npos);
    }

    // Ctrl-D on an empty line is the end of input.
    at_prompt();
    // The same key deletes a character when the cursor is on one, as in the first subcase. It ends
    // the input only on an empty line, hence the wait for a fresh prompt.
    REQUIRE(board.send("\x04"));
    CHECK(board.wait_for_exit() == 0);
    // Counted and not just found: one end of input must lead to one stop request.
    CHECK(count_of(board.output(), "stop requested, stopping") == 1);
}

TEST_CASE("with the console, output that cannot be written fails the run with one line") {
    const nimbra::test::ChildResult result = nimbra::test::run_in_child([] {
        // Reading /dev/null gives end of input at once, so the board stops without being told to.
        // Writing to /dev/full fails as on a full disk, which is the error wanted here.
        const int input = open("/dev/null", O_RDONLY);
        const int output = open("/dev/full", O_WRONLY);
        // The codes 126 and 127 differ from the 1 expected of the board, so a failed setup cannot
        // pass for the tested failure.
        if (input < 0 || output < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(126);
        // On success this does not return: the board takes over the child with the descriptors set
        // above. The end of the arguments is cast because a variadic call needs a null of pointer
        // type.
        execl(BOARD.c_str(), BOARD.c_str(), "--shell", static_cast<char*>(nullptr));
        _exit(127);
    });
    CHECK(result.exited);
    CHECK(result.exit_code == 1);
    // Compared as a whole, so nothing besides this line may be on standard error. It begins with
    // the name under which the program was started.
    CHECK(result.err == BOARD + ": could not write standard output\n");
}
