/*
 * Times batches of 100 task creations, and the CPU use of the process during one long delay; both
 * functions block the calling task, so the scheduler must be running.
 */
#include "task_costs.h"

#include "bench_clock.h"

#include <task.h>

namespace bench {
namespace {

void returns_at_once(void*) {}

} // namespace

double task_create_delete_us(int rounds, UBaseType_t priority) {
    double counted = 0;
    for (int batch = 0; batch < rounds / 100; batch++) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; i++) {
            if (xTaskCreate(returns_at_once, "short", 256, nullptr, priority + 1, nullptr) != pdPASS) return -1;
        }
        counted += micros_since(start);
        vTaskDelay(1);
    }
    return counted / rounds;
}

double idle_cpu_s_per_s(TickType_t ticks) {
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    // CPU time of all threads counts: 0.02 CPU seconds during 2 wall seconds give 0.01.
    vTaskDelay(ticks);
    const double wall = micros_since(start) / 1e6;
    return (process_cpu_seconds() - cpu_start) / wall;
}

} // namespace bench
