// Benchmark of the host RTOS's hand-over against the machine's own floors,
// measured in the same run. Each figure is printed as
//   name value unit floor <floor> ratio <value/floor>
// (for throughput the ratio is floor/value, so that above 1 always means
// slower than the floor).
//
// The program runs itself three times as a child process:
//   pinned  the whole process on one CPU (sched_setaffinity before any thread)
//   free    not pinned, as users run it: the host RTOS's one-core default
//   spread  not pinned and HOST_RTOS_CPU=off: task threads may cross CPUs
// Every figure is the best of a few repetitions, floors included.
#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include "bench_clock.h"
#include "bench_report.h"
#include "task_costs.h"
#include "task_handovers.h"
#include "thread_floors.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int REPEATS = 3;
constexpr int ROUND_TRIPS = 20000;
constexpr int QUEUE_ITEMS = 200000;
constexpr int QUEUE_LENGTH = bench::FLOOR_RING_LENGTH;
constexpr int CREATE_ROUNDS = 2000;
constexpr TickType_t IDLE_TICKS = 1000;
constexpr UBaseType_t BENCH_PRIORITY = 2;

// --- host RTOS figures -------------------------------------------------------------

// Given by each partner task when it has finished.
SemaphoreHandle_t done;

double pingpong_us() { return bench::pingpong_rtt_us(ROUND_TRIPS, BENCH_PRIORITY, done); }

// A holder only gives its inherited priority back once it holds no mutex, so
// the waiter must block elsewhere between rounds: each round is two round
// trips of the processor, and the figure is one of them.
double mutex_handoff_us() { return bench::mutex_handoff_round_us(ROUND_TRIPS, BENCH_PRIORITY, done) / 2.0; }

double event_group_us() { return bench::event_group_wake_us(ROUND_TRIPS, BENCH_PRIORITY, done); }

double queue_items_per_s() {
    return bench::queue_items_per_s(QUEUE_ITEMS, static_cast<UBaseType_t>(QUEUE_LENGTH), BENCH_PRIORITY, done);
}

double task_create_delete_us() { return bench::task_create_delete_us(CREATE_ROUNDS, BENCH_PRIORITY); }

struct Floors {
    double futex_one_cpu;
    double futex;
    double atomic_wait_one_cpu;
    double condition_one_cpu;
    double ring_one_cpu;
};

Floors floors;

void bench_task(void*) {
    done = xSemaphoreCreateBinary();
    const double pingpong = bench::best_of(REPEATS, pingpong_us);
    bench::print_figure("pingpong_rtt", pingpong, "us", floors.futex_one_cpu, pingpong / floors.futex_one_cpu);
    const double mutex = bench::best_of(REPEATS, mutex_handoff_us);
    bench::print_figure("mutex_handoff_rtt", mutex, "us", pingpong, mutex / pingpong);
    const double event = bench::best_of(REPEATS, event_group_us);
    bench::print_figure("event_group_rtt", event, "us", pingpong, event / pingpong);
    const double queue = bench::best_of(REPEATS, queue_items_per_s, false);
    bench::print_figure("queue_throughput", queue / 1e6, "M/s", floors.ring_one_cpu / 1e6, floors.ring_one_cpu / queue);
    const double create = bench::best_of(REPEATS, task_create_delete_us);
    bench::print_figure("task_create_delete", create, "us", floors.futex_one_cpu, create / floors.futex_one_cpu);
    printf("  %-24s %10.6f s/s\n", "idle_cpu", bench::idle_cpu_s_per_s(IDLE_TICKS));
    fflush(stdout);
    vTaskEndScheduler();
}

int run_half(const char* half) {
    const int cpu = bench::current_cpu();
    if (strcmp(half, "pinned") == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof(one), &one);
    } else if (strcmp(half, "spread") == 0) {
        setenv("HOST_RTOS_CPU", "off", 1);
    }
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof(allowed), &allowed);
    const char* setting = getenv("HOST_RTOS_CPU");
    printf("%s: %d CPU(s) allowed, HOST_RTOS_CPU=%s\n", half, CPU_COUNT(&allowed), setting != nullptr ? setting : "");
    floors.futex_one_cpu = bench::best_of(REPEATS,
        [&] { return bench::thread_round_trip_us(bench::Waker::Futex, ROUND_TRIPS, cpu); });
    floors.futex = bench::best_of(REPEATS,
        [&] { return bench::thread_round_trip_us(bench::Waker::Futex, ROUND_TRIPS, -1); });
    floors.atomic_wait_one_cpu = bench::best_of(REPEATS,
        [&] { return bench::thread_round_trip_us(bench::Waker::AtomicWait, ROUND_TRIPS, cpu); });
    floors.condition_one_cpu = bench::best_of(REPEATS,
        [&] { return bench::thread_round_trip_us(bench::Waker::Condition, ROUND_TRIPS, cpu); });
    floors.ring_one_cpu = bench::best_of(REPEATS, [&] { return bench::ring_items_per_s(QUEUE_ITEMS, cpu); }, false);
    printf("  floor futex rtt, one CPU   %8.3f us\n", floors.futex_one_cpu);
    printf("  floor futex rtt, as run    %8.3f us\n", floors.futex);
    printf("  floor atomic wait, one CPU %8.3f us\n", floors.atomic_wait_one_cpu);
    printf("  floor condvar rtt, one CPU %8.3f us\n", floors.condition_one_cpu);
    printf("  floor ring, one CPU        %8.3f M items/s\n", floors.ring_one_cpu / 1e6);
    fflush(stdout);
    xTaskCreate(bench_task, "bench", 8192, nullptr, BENCH_PRIORITY, nullptr);
    vTaskStartScheduler();
    return 0;
}

void run_child(const char* self, const char* half) {
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, half, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) printf("%s: failed (status %d)\n", half, status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) return run_half(argv[1]);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    printf("host RTOS hand-over benchmark, build: %s\n", bench::build_type());
    fflush(stdout);
    for (const char* half : {"pinned", "free", "spread"}) run_child(self, half);
    return 0;
}
