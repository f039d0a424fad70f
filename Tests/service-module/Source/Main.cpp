// Entry of service-module-checks. One RTOS task, "test_task", runs the check cases through the case
// runner, stores the result and ends the scheduler; main returns it as the exit status: 0 when no case
// failed, 1 when one did or when the report or the log could not be written. It runs on the RTOS's real
// clock, not a virtual one: it is the shipped program, and its log timestamps are real milliseconds.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>
#include "ReportOutput.h"

#include <FreeRTOS.h>
#include <task.h>

// The task-creation assertion must hold in every build type.
#undef NDEBUG
#include <assert.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Static: a Cortex-M port reuses main's stack for interrupts once the scheduler runs.
struct TestTaskParameters {
    int argc;
    char** argv;
    int result;
};

void test_task(void* parameter) {
    auto* parameters = static_cast<TestTaskParameters*>(parameter);
    doctest::Context context(0, nullptr);
    context.applyCommandLine(parameters->argc, parameters->argv);
    // After the command line, so that no "no-breaks" given there takes effect.
    context.setOption("no-breaks", true);
    ReportOutput report(context);
    parameters->result = report.finish(parameters->argv[0], context.run());
#if defined(NIMBRA_BARE_METAL)
    // The device's scheduler cannot end: the program ends here with the result.
    exit(parameters->result);
#endif
    vTaskEndScheduler();
    vTaskDelete(NULL);
}

} // namespace

int main(int argc, char** argv) {
    static TestTaskParameters parameters;
    memset(&parameters, 0, sizeof(parameters));
    parameters.argc = argc;
    parameters.argv = argv;
    const BaseType_t task_result = xTaskCreate(test_task, "test_task", 8192, &parameters, 1, NULL);
    assert(task_result == pdPASS);
    vTaskStartScheduler();
    return parameters.result;
}
