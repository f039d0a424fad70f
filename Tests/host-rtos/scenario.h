// Scenarios: small programs that run from main() in a fresh process of the
// test executable, for behaviour that concerns the whole process (scheduler
// start and end, the clock mode, the deadlock report, static objects).
#pragma once

#include "child_process.h"

namespace host_rtos_test {

using ScenarioFunction = int (*)();

struct ScenarioRegistration {
    ScenarioRegistration(const char* name, ScenarioFunction function);
};

// Runs a registered scenario; returns its exit status, or -1 if unknown.
// "NAME:ARGUMENT" runs NAME, which reads ARGUMENT with scenario_argument().
int run_scenario(const char* name);

// The text after the colon in the name the scenario was run by ("" without).
const char* scenario_argument();

// Runs the scenario ("NAME" or "NAME:ARGUMENT") in a new process of this executable.
nimbra::test::ChildResult spawn_scenario(const char* name);

// Starts the scenario in a new process without waiting for its end.
bool start_scenario(const char* name, nimbra::test::RunningChild& child);

} // namespace host_rtos_test

#define HOST_RTOS_SCENARIO_CONCAT2(a, b) a##b
#define HOST_RTOS_SCENARIO_CONCAT(a, b) HOST_RTOS_SCENARIO_CONCAT2(a, b)
// Defines a scenario; its body returns the process's exit status.
#define HOST_RTOS_SCENARIO(name)                                                           \
    static int HOST_RTOS_SCENARIO_CONCAT(scenario_, __LINE__)();                           \
    static const ::host_rtos_test::ScenarioRegistration HOST_RTOS_SCENARIO_CONCAT(         \
        scenario_registration_, __LINE__)(name, HOST_RTOS_SCENARIO_CONCAT(scenario_, __LINE__)); \
    static int HOST_RTOS_SCENARIO_CONCAT(scenario_, __LINE__)()
