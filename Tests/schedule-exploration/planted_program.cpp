/*
 * Counts finished workers on a semaphore, then has a priority 1 task judge the run and end the
 * scheduler, which lets run() return the exit status.
 */
#include "planted_program.h"

#include <host_rtos.h>
#include <semphr.h>

#include <cstdio>

namespace planted {

namespace {

SemaphoreHandle_t done = nullptr;
int worker_count = 0;
bool (*judge)() = nullptr;
// Stays 2 if the scheduler returns before check_task has judged; a verdict makes it 0 or 1.
int exit_status = 2;

void check_task(void*) {
    for (int i = 0; i < worker_count; i++) xSemaphoreTake(done, portMAX_DELAY);
    const bool is_right = judge();
    exit_status = is_right ? 0 : 1;
    if (!is_right) vHostRtosReportScheduleSeed();
    fflush(stdout);
    vTaskEndScheduler();
}

} // namespace

int run(void (*create_tasks)(), int workers, bool (*verdict)()) {
    vHostRtosUseVirtualClock();
    done = xSemaphoreCreateCounting(static_cast<UBaseType_t>(workers), 0);
    worker_count = workers;
    judge = verdict;
    xTaskCreate(check_task, "check", 4096, nullptr, 1, nullptr);
    create_tasks();
    vTaskStartScheduler();
    return exit_status;
}

void worker_done() {
    xSemaphoreGive(done);
    vTaskDelete(nullptr);
}

} // namespace planted
