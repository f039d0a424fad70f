// Settings from the environment: a value the setting does not accept stops
// the program at the scheduler's start with one line naming the variable,
// the value and what is accepted; an accepted one lets it run.
#include "scenario.h"

#include <doctest/doctest.h>
#include <FreeRTOS.h>
#include <task.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace host_rtos_test;

namespace {

// The flush puts the line into the parent's captured output before the scheduler ends. The delete
// at the end is there because a task function must not return.
void report_and_end(void*) {
    puts("task ran");
    fflush(stdout);
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

// The task is created before the start, so a missing "task ran" shows that the program stopped
// before any task got to run.
HOST_RTOS_SCENARIO("settings_at_start") {
    xTaskCreate(report_and_end, "report", configMINIMAL_STACK_SIZE, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

// Counts newline characters, so a last line without one is not counted.
size_t line_count(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

} // namespace

TEST_CASE("a setting from the environment is taken or stops the program with one line") {
    // The process id keeps test runs at the same time from sharing a trace file.
    const std::string trace_path = "/tmp/host-rtos-setting-" + std::to_string(getpid()) + ".json";
    struct Row {
        const char* variable;
        std::string value;
        const char* accepted;  // nullptr: the value is taken and the task runs
    };
    // 4294967295 is the largest 32-bit value, so 99999999999 must be refused and not wrapped;
    // "12ms" must not pass as 12. The CPU texts stop at the bracket because the list after it
    // depends on the machine.
    const Row rows[] = {
        {"HOST_RTOS_STARVATION_MS", "250", nullptr},
        {"HOST_RTOS_STARVATION_MS", "0", nullptr},
        {"HOST_RTOS_STARVATION_MS", "abc", "a whole number of milliseconds (0: off) from 0 to 4294967295"},
        {"HOST_RTOS_STARVATION_MS", "-5", "a whole number of milliseconds"},
        {"HOST_RTOS_STARVATION_MS", "99999999999", "a whole number of milliseconds"},
        {"HOST_RTOS_STARVATION_MS", "12ms", "a whole number of milliseconds"},
        {"HOST_RTOS_CPU", "off", nullptr},
        {"HOST_RTOS_CPU", "first", "off, or one CPU this process may use ("},
        {"HOST_RTOS_CPU", "-5", "off, or one CPU this process may use ("},
        {"HOST_RTOS_CPU", "99999999999", "off, or one CPU this process may use ("},
        {"HOST_RTOS_CPU", std::to_string(CPU_SETSIZE - 1), "off, or one CPU this process may use ("},
        {"HOST_RTOS_TRACE", trace_path, nullptr},
        {"HOST_RTOS_TRACE", "/nonexistent-folder/trace.json", "the path of a file that can be written"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.variable);
        CAPTURE(row.value);
        // The child inherits the variable; unsetting it right after the run keeps it out of the
        // next row.
        setenv(row.variable, row.value.c_str(), 1);
        const auto result = spawn_scenario("settings_at_start");
        unsetenv(row.variable);
        CAPTURE(result.out);
        CAPTURE(result.err);
        REQUIRE(result.exited);
        if (row.accepted == nullptr) {
            CHECK_EQ(result.exit_code, 0);
            CHECK_EQ(result.out, "task ran\n");
            CHECK_EQ(result.err.find("is not accepted"), std::string::npos);
            continue;
        }
        CHECK_EQ(result.exit_code, 1);
        CHECK_EQ(result.out, "");
        CHECK_EQ(line_count(result.err), 1u);
        const std::string start = std::string("host RTOS: ") + row.variable + "=" + row.value + " is not accepted: ";
        // rfind from position 0 can match only at the very beginning, so this is a prefix test.
        // The next search begins past that prefix, so the echoed value cannot satisfy it.
        CHECK_EQ(result.err.rfind(start, 0), 0u);
        CHECK_NE(result.err.find(row.accepted, start.size()), std::string::npos);
    }
    unlink(trace_path.c_str());
}
