// Wake-up lateness of a task at the highest priority that waits one tick,
// on the real clock, without and with four busy loops on the machine (plain
// threads outside the RTOS). Prints p50, p99 and max lateness beside the
// floor: the same measurement by a plain thread sleeping on the same 1 ms
// grid with clock_nanosleep, in the same run. Lateness is measured against
// the tick grid, in microseconds; one tick is 1000 us. On a machine with many
// cores the busy loops hardly compete; `taskset -c 0-3` runs the benchmark as
// on a machine of four.
#include <FreeRTOS.h>
#include <host_rtos.h>
#include <task.h>

#include "bench_clock.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int WAKES = 2000;
constexpr int BUSY_LOOPS = 4;
constexpr int64_t TICK_NS = 1000000;

struct Figures {
    double p50_us;
    double p99_us;
    double max_us;
};

// Lateness of each wake against a 1 ms grid through the first wake (the
// earliest wake is taken as on time).
Figures figures_of(const std::vector<int64_t>& wakes) {
    std::vector<int64_t> lateness;
    for (size_t i = 0; i < wakes.size(); i++) lateness.push_back(wakes[i] - (wakes[0] + static_cast<int64_t>(i) * TICK_NS));
    const int64_t earliest = *std::min_element(lateness.begin(), lateness.end());
    for (int64_t& late : lateness) late -= earliest;
    std::sort(lateness.begin(), lateness.end());
    auto at = [&](double fraction) {
        return static_cast<double>(lateness[static_cast<size_t>(fraction * static_cast<double>(lateness.size() - 1))]) / 1e3;
    };
    return Figures {at(0.5), at(0.99), static_cast<double>(lateness.back()) / 1e3};
}

std::vector<int64_t> task_wakes() {
    std::vector<int64_t> wakes;
    wakes.reserve(WAKES);
    TickType_t previous = xTaskGetTickCount();
    for (int i = 0; i < WAKES; i++) {
        xTaskDelayUntil(&previous, 1);
        wakes.push_back(bench::monotonic_ns());
    }
    return wakes;
}

void* floor_thread(void* argument) {
    // Made by a task, the thread would share the tasks' CPU.
    vHostRtosUnpinThread();
    auto* wakes = static_cast<std::vector<int64_t>*>(argument);
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int i = 0; i < WAKES; i++) {
        next.tv_nsec += TICK_NS;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        wakes->push_back(bench::monotonic_ns());
    }
    return nullptr;
}

std::vector<int64_t> floor_wakes() {
    std::vector<int64_t> wakes;
    wakes.reserve(WAKES);
    pthread_t thread;
    pthread_create(&thread, nullptr, floor_thread, &wakes);
    pthread_join(thread, nullptr);
    return wakes;
}

std::atomic<bool> is_busy {false};

void* busy_loop(void*) {
    vHostRtosUnpinThread();
    volatile uint64_t sink = 0;
    while (is_busy.load(std::memory_order_relaxed)) sink = sink + 1;
    return nullptr;
}

void print(const char* phase, const Figures& task, const Figures& floor) {
    printf("tick_lateness_%s_p50_us %.6g us floor %.6g ratio %.3g\n", phase, task.p50_us, floor.p50_us,
           task.p50_us / std::max(floor.p50_us, 1.0));
    printf("tick_lateness_%s_p99_us %.6g us floor %.6g ratio %.3g (p99 in ticks: %.2f)\n", phase, task.p99_us,
           floor.p99_us, task.p99_us / std::max(floor.p99_us, 1.0), task.p99_us / 1000.0);
    printf("tick_lateness_%s_max_us %.6g us floor %.6g ratio %.3g\n", phase, task.max_us, floor.max_us,
           task.max_us / std::max(floor.max_us, 1.0));
}

void bench_task(void*) {
    print("idle_machine", figures_of(task_wakes()), figures_of(floor_wakes()));
    is_busy = true;
    pthread_t loops[BUSY_LOOPS];
    for (pthread_t& loop : loops) pthread_create(&loop, nullptr, busy_loop, nullptr);
    print("4_busy_loops", figures_of(task_wakes()), figures_of(floor_wakes()));
    is_busy = false;
    for (pthread_t& loop : loops) pthread_join(loop, nullptr);
    fflush(stdout);
    vTaskEndScheduler();
}

} // namespace

int main() {
    xTaskCreate(bench_task, "bench", 8192, nullptr, configMAX_PRIORITIES - 1, nullptr);
    vTaskStartScheduler();
    return 0;
}
