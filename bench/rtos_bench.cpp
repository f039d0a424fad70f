// Benchmark of the host RTOS on the real clock. Prints one figure per line as
// "name value unit": hand-over costs between tasks, throughput, timing
// accuracy, the CPU an idle system uses, and, as the floor for the ping-pong,
// the same round trip between two plain threads with a condition variable;
// also the ping-pong with the scheduler trace on.
#include <FreeRTOS.h>
#include <event_groups.h>
#include <queue.h>
#include <semphr.h>
#include <task.h>
#include <timers.h>
// The host RTOS's own calls (the trace), when built on it.
#if __has_include(<host_rtos.h>)
#include <host_rtos.h>
#define RTOS_BENCH_HAS_TRACE 1
#endif

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROUND_TRIPS = 20000;
constexpr int MUTEX_ROUNDS = 20000;
constexpr int EVENT_ROUNDS = 20000;
constexpr int QUEUE_ITEMS = 200000;
constexpr int CREATE_ROUNDS = 2000;
constexpr int DELAY_ROUNDS = 200;
constexpr int TIMER_EXPIRIES = 100;
constexpr TickType_t TIMER_PERIOD = 10;
constexpr TickType_t IDLE_TICKS = 2000;
constexpr UBaseType_t BENCH_PRIORITY = 2;

double micros_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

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

SemaphoreHandle_t ping;
SemaphoreHandle_t pong;
SemaphoreHandle_t done;

void ponger(void*) {
    for (int i = 0; i < ROUND_TRIPS; i++) {
        xSemaphoreTake(ping, portMAX_DELAY);
        xSemaphoreGive(pong);
    }
    xSemaphoreGive(done);
    vTaskDelete(nullptr);
}

double pingpong_rtt_us() {
    ping = xSemaphoreCreateBinary();
    pong = xSemaphoreCreateBinary();
    done = xSemaphoreCreateBinary();
    // Same priority: each give readies the other, each take hands over.
    xTaskCreate(ponger, "ponger", 1024, nullptr, BENCH_PRIORITY, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < ROUND_TRIPS; i++) {
        xSemaphoreGive(ping);
        xSemaphoreTake(pong, portMAX_DELAY);
    }
    const double elapsed = micros_since(start);
    xSemaphoreTake(done, portMAX_DELAY);
    vSemaphoreDelete(ping);
    vSemaphoreDelete(pong);
    vSemaphoreDelete(done);
    return elapsed / ROUND_TRIPS;
}

SemaphoreHandle_t contended;
SemaphoreHandle_t go;

void mutex_waiter(void*) {
    for (int i = 0; i < MUTEX_ROUNDS; i++) {
        xSemaphoreTake(go, portMAX_DELAY);
        xSemaphoreTake(contended, portMAX_DELAY);  // held by the bench task: it inherits
        xSemaphoreGive(contended);
    }
    xSemaphoreGive(done);
    vTaskDelete(nullptr);
}

// One round: the bench task holds the mutex, a higher task blocks on it, the
// give hands it over inside the call.
double mutex_handoff_us() {
    contended = xSemaphoreCreateMutex();
    go = xSemaphoreCreateBinary();
    done = xSemaphoreCreateBinary();
    xTaskCreate(mutex_waiter, "waiter", 1024, nullptr, BENCH_PRIORITY + 2, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < MUTEX_ROUNDS; i++) {
        xSemaphoreTake(contended, portMAX_DELAY);
        xSemaphoreGive(go);
        xSemaphoreGive(contended);
    }
    const double elapsed = micros_since(start);
    xSemaphoreTake(done, portMAX_DELAY);
    vSemaphoreDelete(contended);
    vSemaphoreDelete(go);
    vSemaphoreDelete(done);
    return elapsed / MUTEX_ROUNDS;
}

EventGroupHandle_t events;

void event_waiter(void*) {
    for (int i = 0; i < EVENT_ROUNDS; i++) xEventGroupWaitBits(events, 0x1, pdTRUE, pdFALSE, portMAX_DELAY);
    xSemaphoreGive(done);
    vTaskDelete(nullptr);
}

// One round: setting a bit wakes a higher task, which runs and waits again.
double event_group_wake_us() {
    events = xEventGroupCreate();
    done = xSemaphoreCreateBinary();
    xTaskCreate(event_waiter, "waiter", 1024, nullptr, BENCH_PRIORITY + 2, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < EVENT_ROUNDS; i++) xEventGroupSetBits(events, 0x1);
    const double elapsed = micros_since(start);
    xSemaphoreTake(done, portMAX_DELAY);
    vEventGroupDelete(events);
    vSemaphoreDelete(done);
    return elapsed / EVENT_ROUNDS;
}

QueueHandle_t items;

void consumer(void*) {
    uint64_t item = 0;
    for (int i = 0; i < QUEUE_ITEMS; i++) xQueueReceive(items, &item, portMAX_DELAY);
    xSemaphoreGive(done);
    vTaskDelete(nullptr);
}

// Producer and consumer of equal priority through a queue of 16 items of 8
// bytes: each fills or drains the queue before the other runs.
double queue_items_per_s() {
    items = xQueueCreate(16, sizeof(uint64_t));
    done = xSemaphoreCreateBinary();
    xTaskCreate(consumer, "consumer", 1024, nullptr, BENCH_PRIORITY, nullptr);
    const auto start = Clock::now();
    for (uint64_t i = 0; i < QUEUE_ITEMS; i++) xQueueSend(items, &i, portMAX_DELAY);
    xSemaphoreTake(done, portMAX_DELAY);
    const double elapsed = micros_since(start);
    vQueueDelete(items);
    vSemaphoreDelete(done);
    return QUEUE_ITEMS / (elapsed / 1e6);
}

void returns_at_once(void*) {}

// A task of higher priority is created, runs, and ends; every 100 rounds the
// idle task reclaims the records (that pause is not counted).
double task_create_delete_us() {
    double counted = 0;
    for (int batch = 0; batch < CREATE_ROUNDS / 100; batch++) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; i++) {
            if (xTaskCreate(returns_at_once, "short", 256, nullptr, BENCH_PRIORITY + 1, nullptr) != pdPASS) return -1;
        }
        counted += micros_since(start);
        vTaskDelay(1);
    }
    return counted / CREATE_ROUNDS;
}

double delay_one_tick_us() {
    vTaskDelay(1);  // start on a tick boundary
    const auto start = Clock::now();
    for (int i = 0; i < DELAY_ROUNDS; i++) vTaskDelay(1);
    return micros_since(start) / DELAY_ROUNDS;
}

std::vector<Clock::time_point> expiries;

void note_expiry(TimerHandle_t) {
    expiries.push_back(Clock::now());
    if (expiries.size() == TIMER_EXPIRIES + 1) xSemaphoreGive(done);
}

// Periodic timer: mean and worst deviation of the intervals from the period.
void periodic_timer_error_us(double* mean, double* worst) {
    done = xSemaphoreCreateBinary();
    expiries.reserve(TIMER_EXPIRIES + 1);
    TimerHandle_t timer = xTimerCreate("periodic", TIMER_PERIOD, pdTRUE, nullptr, note_expiry);
    xTimerStart(timer, portMAX_DELAY);
    xSemaphoreTake(done, portMAX_DELAY);
    xTimerStop(timer, portMAX_DELAY);
    xTimerDelete(timer, portMAX_DELAY);
    vSemaphoreDelete(done);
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

double process_cpu_seconds() {
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Every task blocked: CPU seconds the process uses per wall-clock second.
double idle_cpu_s_per_s() {
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    vTaskDelay(IDLE_TICKS);
    const double wall = micros_since(start) / 1e6;
    return (process_cpu_seconds() - cpu_start) / wall;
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
    print("pingpong_rtt_us", pingpong_rtt_us(), "us");
    print("pthread_floor_rtt_us", floor_rtt, "us");
#ifdef RTOS_BENCH_HAS_TRACE
    print("pingpong_rtt_traced_us", traced_pingpong_rtt_us(), "us");
#endif
    print("mutex_handoff_us", mutex_handoff_us(), "us");
    print("event_group_wake_us", event_group_wake_us(), "us");
    print("queue_throughput", queue_items_per_s(), "items/s");
    print("task_create_delete_us", task_create_delete_us(), "us");
    print("delay_1_tick_us", delay_one_tick_us(), "us");
    double mean = 0;
    double worst = 0;
    periodic_timer_error_us(&mean, &worst);
    print("timer_period_error_us", mean, "us");
    print("timer_period_max_error_us", worst, "us");
    print("idle_cpu_s_per_s", idle_cpu_s_per_s(), "s/s");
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
