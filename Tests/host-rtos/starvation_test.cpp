// The starvation warning: one line naming both tasks when a task computes
// without RTOS calls while a task of higher priority is ready and cannot
// preempt it (here: the scheduler is suspended); nothing when no higher task
// waits for the processor.
#include "scenario.h"
#include "task_fixture.h"
#include "thread_cpu_time.h"

#include <doctest/doctest.h>
#include <host_rtos.h>
#include <task.h>

#include <cstdio>
#include <ctime>
#include <string>

using namespace host_rtos_test;

namespace {

// Computes for the given CPU time without a single RTOS call.
void compute_for_ms(double milliseconds) {
    const double until = thread_cpu_ms() + milliseconds;
    while (thread_cpu_ms() < until) {
    }
}

bool is_urgent_waiting = true;

void urgent_task(void*) {
    vTaskDelay(2);  // due while the hog computes
    printf("urgent ran\n");
    vTaskDelete(nullptr);
}

void hog_task(void*) {
    if (is_urgent_waiting) xTaskCreate(urgent_task, "urgent", 2048, nullptr, 5, nullptr);
    vTaskSuspendAll();
    compute_for_ms(150);
    xTaskResumeAll();
    vTaskDelay(1);
    vTaskSuspendAll();
    compute_for_ms(150);  // "urgent" has run and ended: no second warning
    xTaskResumeAll();
    vTaskDelay(5);
    fflush(stdout);
    vTaskEndScheduler();
}

int run_hog(bool with_urgent) {
    vHostRtosUseVirtualClock();
    vHostRtosSetStarvationWarning(40);
    is_urgent_waiting = with_urgent;
    xTaskCreate(hog_task, "hog", 2048, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}

HOST_RTOS_SCENARIO("starvation_with_urgent_task") { return run_hog(true); }
HOST_RTOS_SCENARIO("starvation_without_urgent_task") { return run_hog(false); }

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

} // namespace

TEST_CASE("a task computing long without RTOS calls while a higher one is ready is reported once per stretch") {
    // Under a seed time stands still while a task computes without RTOS calls: nobody becomes ready.
    if (schedule_seed_in_use()) return;
    const auto result = spawn_scenario("starvation_with_urgent_task");
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(count_of(result.err, "task \"hog\" (priority 1) has run for"), 1u);
    CHECK_EQ(count_of(result.err, "while task \"urgent\" (priority 5) is ready, inside a critical section or with "
                                  "the scheduler suspended"), 1u);
    CHECK_NE(result.out.find("urgent ran"), std::string::npos);
}

TEST_CASE("computing long with no higher task waiting raises no warning") {
    const auto result = spawn_scenario("starvation_without_urgent_task");
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(count_of(result.err, "without an RTOS call"), 0u);
}
