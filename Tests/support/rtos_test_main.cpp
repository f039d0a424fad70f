// Entry of the project's test suites: the doctest cases run one after the
// other inside an RTOS task ("test_runner", priority 1) on the virtual clock,
// so kernel locks may block and timeouts pass instantly. Built against an RTOS
// without a virtual clock, the cases run on its real clock.
#include <FreeRTOS.h>
#include <task.h>
#if NIMBRA_TEST_ON_HOST_RTOS
#include <host_rtos.h>
#endif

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
#if NIMBRA_TEST_ON_HOST_RTOS
    // A failure under a schedule seed names the seed that replays it.
    if (parameters->result != 0) vHostRtosReportScheduleSeed();
#endif
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    RunnerParameters parameters {argc, argv, 0};
#if NIMBRA_TEST_ON_HOST_RTOS
    vHostRtosUseVirtualClock();
#endif
    if (xTaskCreate(runner_task, "test_runner", 8192, &parameters, 1, nullptr) != pdPASS) {
        fprintf(stderr, "cannot create the test runner task\n");
        return 2;
    }
    vTaskStartScheduler();
    return parameters.result;
}
