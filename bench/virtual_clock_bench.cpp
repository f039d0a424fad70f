// Benchmark of the host RTOS on its virtual clock, without a schedule seed and
// with one: the cost of an RTOS call and of hand-overs between tasks, each
// beside the machine's own floor measured in the same run, printed as
//   name value unit floor <floor> ratio <value/floor>
// (for throughput the ratio is floor/value: above 1 is always slower).
//
// Run it from two builds (before and after a change to the scheduler) to see
// what the change costs the seed-free virtual clock. With --seeded it runs
// the same figures under schedule seed 1, to show what exploration costs.
#include <FreeRTOS.h>
#include <host_rtos.h>
#include <semphr.h>
#include <task.h>

#include "bench_clock.h"
#include "bench_report.h"
#include "task_handovers.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

using bench::Clock;
using bench::micros_since;

constexpr int REPEATS = 5;
constexpr int CALLS = 2000000;
constexpr int ROUND_TRIPS = 50000;
constexpr int QUEUE_ITEMS = 400000;
constexpr UBaseType_t BENCH_PRIORITY = 2;

// The floor of an RTOS call: taking and releasing an uncontended lock.
double lock_pair_ns() {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    const auto start = Clock::now();
    for (int i = 0; i < CALLS; i++) {
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
    }
    return micros_since(start) * 1000.0 / CALLS;
}

// An RTOS call from a task: the tick count, which goes through the full entry.
double tick_count_call_ns() {
    volatile TickType_t sink = 0;
    const auto start = Clock::now();
    for (int i = 0; i < CALLS; i++) sink = xTaskGetTickCount();
    (void)sink;
    return micros_since(start) * 1000.0 / CALLS;
}

// The floor of a hand-over: two plain threads passing a turn through a futex word each.
struct TurnGame {
    std::atomic<uint32_t> turn[2] {};

    void give(int to) {
        turn[to].store(1, std::memory_order_release);
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&turn[to]), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    void await(int me) {
        while (turn[me].load(std::memory_order_acquire) == 0) {
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&turn[me]), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
        }
        turn[me].store(0, std::memory_order_relaxed);
    }
};

void* turn_partner(void* argument) {
    auto* game = static_cast<TurnGame*>(argument);
    for (int i = 0; i < ROUND_TRIPS; i++) {
        game->await(1);
        game->give(0);
    }
    return nullptr;
}

// Both threads on the CPU the caller runs on, as the task threads are.
double thread_round_trip_us() {
    TurnGame game;
    cpu_set_t saved;
    cpu_set_t one;
    sched_getaffinity(0, sizeof(saved), &saved);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), &one);
    pthread_t partner;
    pthread_create(&partner, nullptr, turn_partner, &game);
    const auto start = Clock::now();
    for (int i = 0; i < ROUND_TRIPS; i++) {
        game.give(1);
        game.await(0);
    }
    const double elapsed = micros_since(start);
    pthread_join(partner, nullptr);
    sched_setaffinity(0, sizeof(saved), &saved);
    return elapsed / ROUND_TRIPS;
}

struct Results {
    double call_ns;
    double pingpong_us;
    double mutex_us;
    double queue_per_s;
};

Results results {};

void bench_task(void*) {
    SemaphoreHandle_t done = xSemaphoreCreateBinary();
    results.call_ns = bench::best_of(REPEATS, tick_count_call_ns);
    results.pingpong_us = bench::best_of(REPEATS,
        [&] { return bench::pingpong_rtt_us(ROUND_TRIPS, BENCH_PRIORITY, done); });
    results.mutex_us = bench::best_of(REPEATS,
        [&] { return bench::mutex_handoff_round_us(ROUND_TRIPS, BENCH_PRIORITY, done); });
    results.queue_per_s = bench::best_of(REPEATS,
        [&] { return bench::queue_items_per_s(QUEUE_ITEMS, 16, BENCH_PRIORITY, done); }, false);
    vSemaphoreDelete(done);
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const bool is_seeded = argc > 1 && strcmp(argv[1], "--seeded") == 0;
#ifdef NDEBUG
    const char* build = "release";
#else
    const char* build = "debug (build with -DCMAKE_BUILD_TYPE=Release for figures that mean something)";
#endif
    printf("virtual_clock_bench: %s build, %s\n", build, is_seeded ? "schedule seed 1" : "no schedule seed");
    // The floors first, before any task thread exists.
    const double lock_ns = bench::best_of(REPEATS, lock_pair_ns);
    const double thread_rtt_us = bench::best_of(REPEATS, thread_round_trip_us);
    vHostRtosUseVirtualClock();
    if (is_seeded) vHostRtosSetScheduleSeed(1);
    xTaskCreate(bench_task, "bench", 8192, nullptr, BENCH_PRIORITY, nullptr);
    vTaskStartScheduler();
    bench::print_figure("rtos_call_ns", results.call_ns, "ns", lock_ns, results.call_ns / lock_ns);
    bench::print_figure("pingpong_rtt_us", results.pingpong_us, "us", thread_rtt_us, results.pingpong_us / thread_rtt_us);
    bench::print_figure("mutex_handoff_us", results.mutex_us, "us", thread_rtt_us, results.mutex_us / thread_rtt_us);
    // A queue item's floor: a sixteenth of a thread round trip (the ring of 16 a hand-over moves).
    const double queue_floor = 16.0 / (thread_rtt_us / 1e6);
    bench::print_figure("queue_items_per_s", results.queue_per_s, "1/s", queue_floor, queue_floor / results.queue_per_s);
    return 0;
}
