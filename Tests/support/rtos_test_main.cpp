// Entry of the project's test suites: the doctest cases run one after the
// other inside an RTOS task ("test_runner", priority 1) on the virtual clock,
// so kernel locks may block and timeouts pass instantly.
#include <FreeRTOS.h>
#include <host_rtos.h>
#include <task.h>

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>

namespace {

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
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    RunnerParameters parameters {argc, argv, 0};
    vHostRtosUseVirtualClock();
    if (xTaskCreate(runner_task, "test_runner", 8192, &parameters, 1, nullptr) != pdPASS) {
        fprintf(stderr, "cannot create the test runner task\n");
        return 2;
    }
    vTaskStartScheduler();
    return parameters.result;
}
