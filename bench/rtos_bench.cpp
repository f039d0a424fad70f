// Benchmark of the host RTOS on the real clock. Prints one figure per line as
// "name value unit": hand-over costs between tasks, throughput, timing
// accuracy, the CPU an idle system uses, and, as the floor for the ping-pong,
// the same round trip between two plain threads with a condition variable;
// also the ping-pong with the scheduler trace on.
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

#include <pthread.h>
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
constexpr UBaseType_t QUEUE_LENGTH = 16;
constexpr int CREATE_ROUNDS = 2000;
constexpr int DELAY_ROUNDS = 200;
constexpr int TIMER_EXPIRIES = 100;
constexpr TickType_t TIMER_PERIOD = 10;
constexpr TickType_t IDLE_TICKS = 2000;
constexpr UBaseType_t BENCH_PRIORITY = 2;

void print(const char* name, double value, const char* unit) { printf("%s %.6g %s\n", name, value, unit); }

// --- floor: two plain threads -------------------------------------------------

struct PthreadPingPong {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t to_other = PTHREAD_COND_INITIALIZER;
    pthread_cond_t to_main = PTHREAD_COND_INITIALIZER;
    bool is_others_turn = false;
};

void* pthread_other(void* argument) {
    auto* game = static_cast<PthreadPingPong*>(argument);
    pthread_mutex_lock(&game->mutex);
    for (int i = 0; i < ROUND_TRIPS; i++) {
        while (!game->is_others_turn) pthread_cond_wait(&game->to_other, &game->mutex);
        game->is_others_turn = false;
        pthread_cond_signal(&game->to_main);
    }
    pthread_mutex_unlock(&game->mutex);
    return nullptr;
}

double pthread_floor_rtt_us() {
    PthreadPingPong game;
    pthread_t other;
    pthread_create(&other, nullptr, pthread_other, &game);
    const auto start = Clock::now();
    pthread_mutex_lock(&game.mutex);
    for (int i = 0; i < ROUND_TRIPS; i++) {
        game.is_others_turn = true;
        pthread_cond_signal(&game.to_other);
        while (game.is_others_turn) pthread_cond_wait(&game.to_main, &game.mutex);
    }
    pthread_mutex_unlock(&game.mutex);
    const double elapsed = micros_since(start);
    pthread_join(other, nullptr);
    return elapsed / ROUND_TRIPS;
}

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

double floor_rtt = 0;

void bench_task(void*) {
    done = xSemaphoreCreateBinary();
    print("pingpong_rtt_us", pingpong_rtt_us(), "us");
    print("pthread_floor_rtt_us", floor_rtt, "us");
#ifdef RTOS_BENCH_HAS_TRACE
    print("pingpong_rtt_traced_us", traced_pingpong_rtt_us(), "us");
#endif
    print("mutex_handoff_us", bench::mutex_handoff_round_us(MUTEX_ROUNDS, BENCH_PRIORITY, done), "us");
    print("event_group_wake_us", bench::event_group_wake_us(EVENT_ROUNDS, BENCH_PRIORITY, done), "us");
    print("queue_throughput", bench::queue_items_per_s(QUEUE_ITEMS, QUEUE_LENGTH, BENCH_PRIORITY, done), "items/s");
    print("task_create_delete_us", bench::task_create_delete_us(CREATE_ROUNDS, BENCH_PRIORITY), "us");
    print("delay_1_tick_us", delay_one_tick_us(), "us");
    double mean = 0;
    double worst = 0;
    periodic_timer_error_us(&mean, &worst);
    print("timer_period_error_us", mean, "us");
    print("timer_period_max_error_us", worst, "us");
    print("idle_cpu_s_per_s", bench::idle_cpu_s_per_s(IDLE_TICKS), "s/s");
    fflush(stdout);
    vTaskEndScheduler();
}

} // namespace

int main() {
    floor_rtt = pthread_floor_rtt_us();
    xTaskCreate(bench_task, "bench", 8192, nullptr, BENCH_PRIORITY, nullptr);
    vTaskStartScheduler();
    return 0;
}
