// Benchmark of the host RTOS on the real clock: hand-over costs between
// tasks, throughput, timing accuracy, the CPU an idle system uses, and the
// ping-pong with the scheduler trace on. Each figure is printed as
//   name value unit floor <floor> ratio <ratio>
// beside the same work done by plain threads on the tasks' CPU, measured in
// the same run (ratio above 1: slower than the floor; for throughput it is
// floor/value). The idle CPU is printed beside its ideal, 0.
#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>
#include <timers.h>
// The host RTOS's own calls (the trace), when built on it.
#if __has_include(<host_rtos.h>)
#include <host_rtos.h>
#define RTOS_BENCH_HAS_TRACE 1
#endif

#include "bench_clock.h"
#include "task_costs.h"
#include "task_handovers.h"
#include "thread_floors.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::Clock;
using bench::micros_since;

constexpr int ROUND_TRIPS = 20000;
constexpr int MUTEX_ROUNDS = 20000;
constexpr int EVENT_ROUNDS = 20000;
constexpr int QUEUE_ITEMS = 200000;
constexpr UBaseType_t QUEUE_LENGTH = bench::FLOOR_RING_LENGTH;
constexpr int CREATE_ROUNDS = 2000;
constexpr int DELAY_ROUNDS = 200;
constexpr int TIMER_EXPIRIES = 100;
constexpr TickType_t TIMER_PERIOD = 10;
constexpr TickType_t IDLE_TICKS = 2000;
constexpr UBaseType_t BENCH_PRIORITY = 2;

// --- task hand-overs ------------------------------------------------------------

// Given by each partner task when it has finished.
SemaphoreHandle_t done;

double pingpong_rtt_us() { return bench::pingpong_rtt_us(ROUND_TRIPS, BENCH_PRIORITY, done); }

double delay_one_tick_us() {
    vTaskDelay(1);  // start on a tick boundary
    const auto start = Clock::now();
    for (int i = 0; i < DELAY_ROUNDS; i++) vTaskDelay(1);
    return micros_since(start) / DELAY_ROUNDS;
}

std::vector<Clock::time_point> expiries;
SemaphoreHandle_t expired;

void note_expiry(TimerHandle_t) {
    expiries.push_back(Clock::now());
    if (expiries.size() == TIMER_EXPIRIES + 1) xSemaphoreGive(expired);
}

// Periodic timer: mean and worst deviation of the intervals from the period.
void periodic_timer_error_us(double* mean, double* worst) {
    expired = xSemaphoreCreateBinary();
    expiries.reserve(TIMER_EXPIRIES + 1);
    TimerHandle_t timer = xTimerCreate("periodic", TIMER_PERIOD, pdTRUE, nullptr, note_expiry);
    xTimerStart(timer, portMAX_DELAY);
    xSemaphoreTake(expired, portMAX_DELAY);
    xTimerStop(timer, portMAX_DELAY);
    xTimerDelete(timer, portMAX_DELAY);
    vSemaphoreDelete(expired);
    double total = 0;
    *worst = 0;
    for (size_t i = 1; i < expiries.size(); i++) {
        const double interval = std::chrono::duration<double, std::micro>(expiries[i] - expiries[i - 1]).count();
        const double error = std::fabs(interval - TIMER_PERIOD * 1000.0);
        total += error;
        *worst = std::max(*worst, error);
    }
    *mean = total / static_cast<double>(expiries.size() - 1);
}

#ifdef RTOS_BENCH_HAS_TRACE
// The ping-pong again with the scheduler trace on (into a temporary file).
double traced_pingpong_rtt_us() {
    char path[] = "/tmp/rtos_bench_trace_XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) return -1;
    close(descriptor);
    vHostRtosStartTrace(path);
    const double rtt = pingpong_rtt_us();
    vHostRtosStopTrace();
    unlink(path);
    return rtt;
}
#endif

void print(const char* name, double value, const char* unit, double floor, double ratio) {
    printf("%s %.6g %s floor %.6g ratio %.3g\n", name, value, unit, floor, ratio);
}

void bench_task(void*) {
    done = xSemaphoreCreateBinary();
    // The floors run on the CPU this task's thread has: where the host RTOS
    // keeps every task.
    const int cpu = bench::current_cpu();
    const double futex_rtt = bench::thread_round_trip_us(bench::Waker::Futex, ROUND_TRIPS, cpu);
    const double ring = bench::ring_items_per_s(QUEUE_ITEMS, cpu);
    const bench::PeriodicWakes tick_wakes = bench::periodic_thread_wakes(DELAY_ROUNDS, 1000, cpu);
    const bench::PeriodicWakes timer_wakes =
        bench::periodic_thread_wakes(TIMER_EXPIRIES, static_cast<int64_t>(TIMER_PERIOD) * 1000, cpu);

    const double pingpong = pingpong_rtt_us();
    print("pingpong_rtt_us", pingpong, "us", futex_rtt, pingpong / futex_rtt);
#ifdef RTOS_BENCH_HAS_TRACE
    const double traced = traced_pingpong_rtt_us();
    print("pingpong_rtt_traced_us", traced, "us", pingpong, traced / pingpong);
#endif
    // A round of the hand-off is two round trips of the processor.
    const double mutex = bench::mutex_handoff_round_us(MUTEX_ROUNDS, BENCH_PRIORITY, done);
    print("mutex_handoff_us", mutex, "us", 2 * futex_rtt, mutex / (2 * futex_rtt));
    const double event = bench::event_group_wake_us(EVENT_ROUNDS, BENCH_PRIORITY, done);
    print("event_group_wake_us", event, "us", futex_rtt, event / futex_rtt);
    const double queue = bench::queue_items_per_s(QUEUE_ITEMS, QUEUE_LENGTH, BENCH_PRIORITY, done);
    print("queue_throughput", queue, "items/s", ring, ring / queue);
    const double create = bench::task_create_delete_us(CREATE_ROUNDS, BENCH_PRIORITY);
    print("task_create_delete_us", create, "us", futex_rtt, create / futex_rtt);
    const double delay = delay_one_tick_us();
    print("delay_1_tick_us", delay, "us", tick_wakes.mean_interval_us, delay / tick_wakes.mean_interval_us);
    double mean = 0;
    double worst = 0;
    periodic_timer_error_us(&mean, &worst);
    print("timer_period_error_us", mean, "us", timer_wakes.mean_error_us, mean / std::max(timer_wakes.mean_error_us, 1.0));
    print("timer_period_max_error_us", worst, "us", timer_wakes.max_error_us,
          worst / std::max(timer_wakes.max_error_us, 1.0));
    printf("idle_cpu_s_per_s %.6g s/s ideal 0\n", bench::idle_cpu_s_per_s(IDLE_TICKS));
    fflush(stdout);
    vTaskEndScheduler();
}

} // namespace

int main() {
    xTaskCreate(bench_task, "bench", 8192, nullptr, BENCH_PRIORITY, nullptr);
    vTaskStartScheduler();
    return 0;
}
