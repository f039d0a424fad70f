// nimbra-posix-board as its users run it. Runs on the real clock are short
// and checked with generous bounds; the exact count of demo steps is checked
// on the virtual clock.
#include "child_process.h"
#include "log_capture.h"
#include "program_runner.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using nimbra::test::ChildResult;
using nimbra::test::LogLine;
using nimbra::test::parse_log;
using nimbra::test::run_in_child;
using nimbra::test::run_program;
using nimbra::test::wait_for_child;

namespace {

// One row of the device tree as --list-devices prints it, without the state. The same table gives
// check_boot_log the start order and the driver bindings; a parent of "-" means none.
struct ExpectedDevice {
    std::string name;
    std::string compatible;
    std::string driver;
    std::string parent;
};

// The board's list in order, then the child that the battery's driver makes.
const std::vector<ExpectedDevice> BOARD_DEVICES = {
    {"root", "root", "root", "-"},
    {"gpio0", "posix,sim-gpio", "sim_gpio", "root"},
    {"pwm0", "posix,sim-pwm", "sim_pwm", "root"},
    {"pwm1", "posix,sim-pwm", "sim_pwm", "root"},
    {"pwm2", "posix,sim-pwm", "sim_pwm", "root"},
    {"pwm3", "posix,sim-pwm", "sim_pwm", "root"},
    {"adc0", "posix,sim-adc", "sim_adc", "root"},
    {"wifi0", "posix,mock-wifi", "mock_wifi", "root"},
    {"power-hog", "gpio-hog", "gpio_hog", "gpio0"},
    {"backlight-gpio", "gpio-backlight", "gpio_backlight", "gpio0"},
    {"backlight-pwm", "pwm-backlight", "pwm_backlight", "pwm0"},
    {"led-gpio", "rgb-led-gpio", "rgb_led_gpio", "gpio0"},
    {"led-pwm", "rgb-led-pwm", "rgb_led_pwm", "root"},
    {"battery", "battery-sense", "battery-sense", "adc0"},
    {"battery-sense-power-supply", "battery-sense-power-supply", "battery-sense-power-supply", "battery"},
};

// Keeps the order of the log, which the checks on sequences and on the last message depend on.
std::vector<std::string> messages_of(const std::vector<LogLine>& lines, const std::string& tag) {
    std::vector<std::string> messages;
    for (const LogLine& line : lines) {
        if (line.tag == tag) messages.push_back(line.message);
    }
    return messages;
}

bool contains(const std::vector<std::string>& messages, const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

size_t count_of(const std::vector<std::string>& messages, const std::string& message) {
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
}

// A message that is absent gives the size of the list, a position after all those present.
size_t position_of(const std::vector<std::string>& messages, const std::string& message) {
    return static_cast<size_t>(std::find(messages.begin(), messages.end(), message) - messages.begin());
}

// Checks the kernel's part of the log: every device started, in list order, bound to its driver.
void check_boot_log(const std::vector<LogLine>& lines) {
    const std::vector<std::string> kernel = messages_of(lines, "kernel");
    CHECK(contains(kernel, "init done"));
    std::vector<std::string> started;
    for (const std::string& message : messages_of(lines, "device")) {
        // rfind with position 0 tests for a prefix, and 6 is the length of "start ": "start gpio0"
        // gives "gpio0".
        if (message.rfind("start ", 0) == 0) started.push_back(message.substr(6));
    }
    std::vector<std::string> expected;
    for (const ExpectedDevice& device : BOARD_DEVICES) expected.push_back(device.name);
    // Comparing whole lists catches a wrong order, a missing device and one started twice.
    CHECK(started == expected);
    const std::vector<std::string> driver = messages_of(lines, "driver");
    for (const ExpectedDevice& device : BOARD_DEVICES) {
        // For the bindings just their presence counts; their order in the log is not checked.
        CHECK_MESSAGE(contains(driver, "bound " + device.driver + " to " + device.name), device.name);
    }
}

// The demo step that ran `count` times.
void check_demo_steps(const std::vector<std::string>& demo, size_t at_least) {
    // The count is a lower bound because a run on the real clock may fit in one more step than
    // planned.
    CHECK(count_of(demo, "battery 4000 mV, 80 %") >= at_least);
    CHECK(contains(demo, "led-gpio colour red (255, 0, 0)"));
    CHECK(contains(demo, "led-pwm colour red (255, 0, 0)"));
    CHECK(contains(demo, "backlight-pwm brightness 255 of 255 (100 %)"));
    CHECK(contains(demo, "backlight-gpio brightness 1 of 1 (100 %)"));
    // These messages come with the second step, so a run that promises just one is not held to
    // them. 75 % of 255 is 191.25, logged as 191.
    if (at_least >= 2) {
        CHECK(contains(demo, "led-pwm colour yellow (255, 255, 0)"));
        CHECK(contains(demo, "backlight-pwm brightness 191 of 255 (75 %)"));
    }
}

// The program's output without colours and log times, as the fixtures hold it.
std::string without_colours_and_times(const std::string& text) {
    static const std::regex colour("\x1b\\[[0-9;]*m");
    static const std::regex time("^ ([EWIDV]) \\([0-9]+\\) ", std::regex::multiline);
    // Colours go first, because a colour code at the start of a line would keep the time pattern
    // from matching there.
    return std::regex_replace(std::regex_replace(text, colour, ""), time, " $1 ");
}

// Splitting at any run of white space makes the comparison independent of how the columns are
// padded.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

} // namespace

TEST_CASE("a two-second run boots every device in list order, runs the demo and stops it") {
    const ChildResult run = run_program(BOARD_PROGRAM, {"--seconds", "2"});
    REQUIRE(run.exited);
    CHECK(run.exit_code == 0);
    CHECK(run.err == "");
    const std::vector<LogLine> lines = parse_log(run.out);
    check_boot_log(lines);
    for (const LogLine& line : lines) CHECK_MESSAGE(line.level != 'E', line);

    const std::vector<std::string> services = messages_of(lines, "service_registration");
    // Equality, not a search: the demo is the one service, and it is added, started and stopped
    // once, in that order.
    CHECK(services == std::vector<std::string> {"add board-demo", "start board-demo", "stop board-demo"});
    const std::vector<std::string> demo = messages_of(lines, "board_demo");
    CHECK(contains(demo, "found wifi0, battery-sense-power-supply, 2 RGB LEDs, 2 backlights"));
    CHECK(contains(demo, "scan found 5 networks, strongest \"Home Wifi\" (-30 dBm, secured)"));
    CHECK(contains(demo, "connected to \"Home Wifi\", address 192.168.1.2, -30 dBm"));
    CHECK(position_of(demo, "wifi0 station connecting") < position_of(demo, "wifi0 station connected"));
    // Steps at 0 s and 1 s for certain; one more at 2 s may come before the stop.
    check_demo_steps(demo, 2);
    CHECK(contains(messages_of(lines, "board"), "time is up, stopping"));
    CHECK(contains(demo, "wifi0 station disconnected"));
    // It must be the last message, so the service logs nothing once it has stopped. The number of
    // steps is left open, as it can vary on the real clock.
    CHECK(demo.back().rfind("stopped after ", 0) == 0);
}

TEST_CASE("on the virtual clock a five-second run makes exactly six demo steps") {
    const ChildResult run = run_program(BOARD_PROGRAM, {"--virtual-clock", "--seconds", "5"});
    REQUIRE(run.exited);
    CHECK(run.exit_code == 0);
    const std::vector<std::string> demo = messages_of(parse_log(run.out), "board_demo");
    // One step at each second from 0 to 5, both ends included, makes six. The virtual clock lets
    // this be an equality where the two-second run needs a bound.
    CHECK(count_of(demo, "battery 4000 mV, 80 %") == 6);
    CHECK(contains(demo, "led-pwm colour magenta (255, 0, 255)"));
    // The two backlights round the same 10 % on different scales: 25.5 of 255 becomes 26, while
    // 0.1 of 1 becomes 0.
    CHECK(contains(demo, "backlight-pwm brightness 26 of 255 (10 %)"));
    CHECK(contains(demo, "backlight-gpio brightness 0 of 1 (10 %)"));
    CHECK(contains(demo, "stopped after 6 steps"));
}

TEST_CASE("Ctrl-C stops the service and the program exits 0") {
    // The signal has to be sent while the board is running, so its process id is needed here. The
    // outer child starts the board itself, and the board inherits the output that run_in_child
    // collects.
    const ChildResult run = run_in_child([] {
        const pid_t board = fork();
        if (board == 0) {
            // No --seconds is given, so the run is not meant to end before the signal. If the
            // program cannot be started, _exit gives 127 without running the exit handlers copied
            // from the test program.
            execl(BOARD_PROGRAM, BOARD_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        // Gives the board time to boot and start the service; the checks below need both in the
        // log.
        usleep(1500 * 1000);
        kill(board, SIGINT);
        int status = 0;
        if (wait_for_child(board, &status, 0) != board) _exit(126);
        // Passes the board's own result on. A board killed by SIGINT (2) instead of handling it
        // would give 130, which the check for 0 rejects.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    });
    REQUIRE(run.exited);
    CHECK(run.exit_code == 0);
    const std::vector<LogLine> lines = parse_log(run.out);
    // This text differs from the "time is up, stopping" of a timed run, so it shows which cause
    // ended this one.
    CHECK(contains(messages_of(lines, "board"), "stop requested, stopping"));
    CHECK(contains(messages_of(lines, "service_registration"), "stop board-demo"));
    CHECK(messages_of(lines, "board_demo").back().rfind("stopped after ", 0) == 0);
}

TEST_CASE("--list-devices prints the tree after boot, parents before children, and runs no service") {
    const ChildResult run = run_program(BOARD_PROGRAM, {"--list-devices"});
    REQUIRE(run.exited);
    CHECK(run.exit_code == 0);
    check_boot_log(parse_log(run.out));
    CHECK(messages_of(parse_log(run.out), "service_registration").empty());

    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : nimbra::test::split_lines(run.out)) {
        // Log and table share standard output. Log lines begin with the escape character of their
        // colour code, so the lines left over are the table's rows.
        if (!line.empty() && line[0] != '\x1b') rows.push_back(words_of(line));
    }
    // Must hold before the loop, which uses a row's index to look into BOARD_DEVICES.
    REQUIRE(rows.size() == BOARD_DEVICES.size());
    std::map<std::string, size_t> row_of;
    for (size_t index = 0; index < rows.size(); index++) {
        const ExpectedDevice& expected = BOARD_DEVICES[index];
        CHECK(rows[index] ==
              std::vector<std::string> {expected.name, expected.compatible, expected.driver, "started", expected.parent});
        if (expected.parent != "-") {
            // row_of holds just the rows already passed, so finding the parent in it means that
            // the parent was printed earlier.
            CHECK_MESSAGE(row_of.count(expected.parent) == 1, expected.name, " before its parent");
        }
        row_of[expected.name] = index;
    }
}

TEST_CASE("a bad command line gives the usage on standard error and exit status 2, without booting") {
    // Covers a missing value, values out of range or not numbers, and --list-devices combined with
    // options that belong to a run. 65536 is one above the highest port.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--seconds"},
        {"--seconds", "0"},
        {"--seconds", "two"},
        {"--seconds", "-1"},
        {"--seconds", "2", "--list-devices"},
        {"--web"},
        {"--web", "65536"},
        {"--web", "-1"},
        {"--web", "http"},
        {"--shell", "--list-devices"},
        {"--web", "0", "--list-devices"},
    };
    for (const auto& arguments : bad) {
        const ChildResult run = run_program(BOARD_PROGRAM, arguments);
        CAPTURE(arguments.front());
        // Several rows share their first argument, so the number of arguments helps to tell them
        // apart in a failure message.
        CAPTURE(arguments.size());
        REQUIRE(run.exited);
        CHECK(run.exit_code == 2);
        // The boot log goes to standard output, so an empty one shows that the arguments were
        // refused before the boot.
        CHECK(run.out == "");
        CHECK(run.err.find("usage: ") != std::string::npos);
    }
    const ChildResult help = run_program(BOARD_PROGRAM, {"--help"});
    // Help that was asked for is no error: the same usage goes to standard output, with status 0.
    CHECK(help.exit_code == 0);
    CHECK(help.out.find("usage: ") != std::string::npos);
}

// The fixtures were recorded from the board's earlier hand-written device
// list: the board from its devicetree must boot the same devices in the same
// order, bound to the same drivers, under the same parents, in the same
// states, and the demo must see the same configuration. After a deliberate
// change of the boot, record them again from the same runs, stripped as
// without_colours_and_times strips them:
//   nimbra-posix-board --virtual-clock --list-devices |
//     sed -e 's/\x1b\[[0-9;]*m//g' -e 's/^ \([EWIDV]\) ([0-9]*) / \1 /'
TEST_CASE("the boot log, the device tree and a three-second demo match the recorded board") {
    // Both runs use the virtual clock, so the number of demo steps does not depend on how fast the
    // machine is.
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"--virtual-clock", "--list-devices"}, "list_devices.txt"},
        {{"--virtual-clock", "--seconds", "3"}, "demo_3s.txt"},
    };
    for (const auto& run_and_fixture : runs) {
        const std::vector<std::string>& arguments = run_and_fixture.first;
        const std::string& fixture = run_and_fixture.second;
        CAPTURE(fixture);
        const ChildResult run = run_program(BOARD_PROGRAM, arguments);
        REQUIRE(run.exited);
        CHECK(run.exit_code == 0);
        const std::string expected = nimbra::test::read_file(std::string(BOARD_FIXTURES) + "/" + fixture);
        // Without this, an empty fixture would match a run that printed nothing.
        REQUIRE(!expected.empty());
        CHECK(nimbra::test::split_lines(without_colours_and_times(run.out)) == nimbra::test::split_lines(expected));
    }
}
