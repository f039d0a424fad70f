// Entry of the host RTOS tests. Without arguments naming a scenario, the
// doctest cases run one after the other inside the task "test_runner"
// (priority 2) on the virtual clock (on the real clock of a FreeRTOS kernel). With `--scenario=NAME` the named
// scenario runs instead, in main's thread before any scheduler exists.
#include "scenario.h"

#include <FreeRTOS.h>
#include <task.h>
#if NIMBRA_TEST_ON_HOST_RTOS
#include <host_rtos.h>
#endif

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

namespace host_rtos_test {

namespace {

constexpr int MAX_SCENARIOS = 64;
constexpr const char* SCENARIO_OPTION = "--scenario=";

struct Scenario {
    const char* name;
    ScenarioFunction function;
};

Scenario scenarios[MAX_SCENARIOS];
int scenario_count = 0;
const char* argument = "";

// "NAME" or "NAME:ARGUMENT": the length of the name.
size_t name_length(const char* option) {
    const char* colon = strchr(option, ':');
    return colon != nullptr ? static_cast<size_t>(colon - option) : strlen(option);
}

struct RunnerParameters {
    int argc;
    char** argv;
    int result;
};

void runner_task(void* parameter) {
    auto* parameters = static_cast<RunnerParameters*>(parameter);
    doctest::Context context;
    context.applyCommandLine(parameters->argc, parameters->argv);
    context.setOption("no-breaks", true);
    parameters->result = context.run();
#if NIMBRA_TEST_ON_HOST_RTOS
    // A failure under a schedule seed names the seed that replays it.
    if (parameters->result != 0) vHostRtosReportScheduleSeed();
#endif
    vTaskEndScheduler();
}

} // namespace

ScenarioRegistration::ScenarioRegistration(const char* name, ScenarioFunction function) {
    if (scenario_count < MAX_SCENARIOS) scenarios[scenario_count++] = Scenario {name, function};
}

const char* scenario_argument() { return argument; }

int run_scenario(const char* name) {
    const size_t length = name_length(name);
    if (name[length] == ':') argument = name + length + 1;
    for (int i = 0; i < scenario_count; i++) {
        if (strlen(scenarios[i].name) == length && strncmp(scenarios[i].name, name, length) == 0) {
            return scenarios[i].function();
        }
    }
    fprintf(stderr, "unknown scenario %s\n", name);
    return -1;
}

namespace {

// The body of a child that runs the scenario in this executable afresh.
std::function<void()> scenario_body(const char* name) {
    std::string option = std::string(SCENARIO_OPTION) + name;
    return [option] {
        char executable[4096];
        const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
        if (length <= 0) _exit(127);
        executable[length] = '\0';
        execl(executable, executable, option.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    };
}

} // namespace

nimbra::test::ChildResult spawn_scenario(const char* name) { return nimbra::test::run_in_child(scenario_body(name)); }

bool start_scenario(const char* name, nimbra::test::RunningChild& child) {
    return nimbra::test::start_child(scenario_body(name), child);
}

} // namespace host_rtos_test

int main(int argc, char** argv) {
    const size_t option_length = strlen(host_rtos_test::SCENARIO_OPTION);
    if (argc == 2 && strncmp(argv[1], host_rtos_test::SCENARIO_OPTION, option_length) == 0) {
        return host_rtos_test::run_scenario(argv[1] + option_length);
    }
    host_rtos_test::RunnerParameters parameters {argc, argv, 0};
#if NIMBRA_TEST_ON_HOST_RTOS
    vHostRtosUseVirtualClock();
#endif
    if (xTaskCreate(host_rtos_test::runner_task, "test_runner", 8192, &parameters, 2, nullptr) != pdPASS) {
        fprintf(stderr, "cannot create the test runner task\n");
        return 2;
    }
    vTaskStartScheduler();
    return parameters.result;
}
