// Benchmark of preemption at the tick, against the machine's own floors,
// measured in the same run. Each figure is printed as
//   name value unit floor <floor> ratio <value/floor>
//
// latency  A task of low priority spins without RTOS calls; a task of high
//          priority waits for the next tick (vTaskDelayUntil). Measured: from
//          the tick that readies it to its first instruction, median and
//          p99, beside the tick period (the goal: p99 within one tick). The
//          floor is the machine doing the same with plain threads: one thread
//          spins, the other sleeps until the same instants (clock_nanosleep)
//          on the same CPUs.
// stress   A program whose tasks call printf and malloc all the time, those of
//          low priority without RTOS calls, preempted at every tick by those
//          above: run 12 times as a child process, each given 30 s; how many
//          complete, and their median time beside the same work done by plain
//          threads.
// idle     CPU seconds per second of a system whose tasks all wait (floor 0).
//
// Latency and idle run twice, each in a child process:
//   pinned  the whole process on one CPU (sched_setaffinity before any thread)
//   free    not pinned, as users run it
#include <FreeRTOS.h>
#include <task.h>

#include "bench_clock.h"
#include "bench_report.h"
#include "task_costs.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int SAMPLES = 1000;
constexpr int STRESS_RUNS = 12;
constexpr int STRESS_SECONDS_ALLOWED = 30;
constexpr TickType_t STRESS_TICKS = 1500;
constexpr TickType_t IDLE_TICKS = 1000;
constexpr double TICK_US = 1e6 / configTICK_RATE_HZ;

void print_figure(const char* name, double value, const char* unit, double floor) {
    printf("  %-24s %10.3f %-3s floor %10.3f  ratio %6.2f\n", name, value, unit, floor,
           floor > 0 ? value / floor : 0.0);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

// --- the machine's floor: plain threads ------------------------------------------

std::atomic<bool> is_spinning {false};

void* spin_main(void*) {
    volatile uint64_t counter = 0;
    while (is_spinning.load(std::memory_order_relaxed)) counter = counter + 1;
    return nullptr;
}

// Lateness of a thread sleeping until each of SAMPLES instants a tick period
// apart while another thread spins; both on the CPUs the process has.
std::vector<double> thread_wake_latencies_us() {
    is_spinning = true;
    pthread_t spinner;
    pthread_create(&spinner, nullptr, spin_main, nullptr);
    std::vector<double> latencies;
    int64_t at = bench::monotonic_ns() + 10 * 1000000LL;
    for (int i = 0; i < SAMPLES; i++) {
        at += static_cast<int64_t>(TICK_US * 1000.0);
        timespec until {};
        until.tv_sec = at / 1000000000LL;
        until.tv_nsec = at % 1000000000LL;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        latencies.push_back(static_cast<double>(bench::monotonic_ns() - at) / 1000.0);
    }
    is_spinning = false;
    pthread_join(spinner, nullptr);
    return latencies;
}

// --- the RTOS: preemption latency -----------------------------------------------

std::vector<double> floor_latencies;
std::atomic<bool> is_low_spinning {false};

void low_task(void*) {
    volatile uint64_t counter = 0;
    while (is_low_spinning.load(std::memory_order_relaxed)) counter = counter + 1;
    vTaskDelete(nullptr);
}

// The monotonic time at which the tick count turned to `tick`, from one
// observed turn and the tick period (the best of a few observations).
struct TickTimes {
    TickType_t tick;
    int64_t at_ns;
    int64_t of(TickType_t other) const {
        return at_ns + static_cast<int64_t>(other - tick) * static_cast<int64_t>(TICK_US * 1000.0);
    }
};

TickTimes observe_tick_times() {
    TickTimes best {0, 0};
    int64_t best_gap = INT64_MAX;
    for (int i = 0; i < 20; i++) {
        const TickType_t start = xTaskGetTickCount();
        int64_t before = bench::monotonic_ns();
        while (xTaskGetTickCount() == start) before = bench::monotonic_ns();
        const int64_t after = bench::monotonic_ns();
        if (after - before < best_gap) {
            best_gap = after - before;
            best = TickTimes {start + 1, before};
        }
    }
    return best;
}

void latency_task(void*) {
    const TickTimes ticks = observe_tick_times();
    is_low_spinning = true;
    xTaskCreate(low_task, "low", 4096, nullptr, 1, nullptr);
    std::vector<double> latencies;
    TickType_t wake = xTaskGetTickCount();
    for (int i = 0; i < SAMPLES; i++) {
        xTaskDelayUntil(&wake, 1);
        const int64_t now = bench::monotonic_ns();
        latencies.push_back(static_cast<double>(now - ticks.of(wake)) / 1000.0);
    }
    is_low_spinning = false;
    vTaskDelay(2);
    print_figure("preemption_latency_p50", percentile(latencies, 0.5), "us", percentile(floor_latencies, 0.5));
    print_figure("preemption_latency_p99", percentile(latencies, 0.99), "us", percentile(floor_latencies, 0.99));
    print_figure("preemption_latency_max", percentile(latencies, 1.0), "us", percentile(floor_latencies, 1.0));
    printf("  %-24s %10.3f us  (goal: p99 within one tick)\n", "tick_period", TICK_US);
    printf("  %-24s %10.6f s/s floor 0\n", "idle_cpu", bench::idle_cpu_s_per_s(IDLE_TICKS));
    fflush(stdout);
    _exit(0);
}

int run_latency(const char* mode) {
    if (strcmp(mode, "pinned") == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof(allowed), &allowed);
    printf("%s: %d CPU(s) allowed\n", mode, CPU_COUNT(&allowed));
    fflush(stdout);
    floor_latencies = thread_wake_latencies_us();
    xTaskCreate(latency_task, "high", 8192, nullptr, 3, nullptr);
    vTaskStartScheduler();
    return 1;
}

// --- the printf/malloc stress -----------------------------------------------------

// Work of one stress worker: formatted output and allocations of varying size.
void stress_step(FILE* out, unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    void* block = malloc(16 + seed % 4096);
    fprintf(out, "%u %p %.3f\n", seed, block, static_cast<double>(seed) / 7.0);
    free(block);
}

FILE* stress_out = nullptr;
std::atomic<bool> is_stressing {true};

// Below the others: never an RTOS call, preempted at every tick.
void stress_spinner(void* parameter) {
    unsigned seed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(parameter));
    while (is_stressing.load(std::memory_order_relaxed)) stress_step(stress_out, seed);
    vTaskDelete(nullptr);
}

// Above them: a burst of work at every tick.
void stress_ticker(void* parameter) {
    unsigned seed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(parameter));
    TickType_t wake = xTaskGetTickCount();
    while (is_stressing.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 20; i++) stress_step(stress_out, seed);
        xTaskDelayUntil(&wake, 1);
    }
    vTaskDelete(nullptr);
}

void stress_main(void*) {
    xTaskCreate(stress_spinner, "spin_a", 4096, reinterpret_cast<void*>(1), 1, nullptr);
    xTaskCreate(stress_spinner, "spin_b", 4096, reinterpret_cast<void*>(2), 1, nullptr);
    xTaskCreate(stress_ticker, "tick_a", 4096, reinterpret_cast<void*>(3), 4, nullptr);
    xTaskCreate(stress_ticker, "tick_b", 4096, reinterpret_cast<void*>(4), 5, nullptr);
    vTaskDelay(STRESS_TICKS);
    is_stressing = false;
    vTaskDelay(5);
    fflush(stress_out);
    _exit(0);
}

int run_stress() {
    stress_out = fopen("/dev/null", "w");
    xTaskCreate(stress_main, "stress", 8192, nullptr, 6, nullptr);
    vTaskStartScheduler();
    return 1;
}

// The same work by plain threads for the same time: the floor.
void* stress_thread_main(void* parameter) {
    unsigned seed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(parameter));
    while (is_stressing.load(std::memory_order_relaxed)) stress_step(stress_out, seed);
    return nullptr;
}

double stress_threads_seconds() {
    stress_out = fopen("/dev/null", "w");
    is_stressing = true;
    const auto start = bench::Clock::now();
    pthread_t threads[4];
    for (uintptr_t i = 0; i < 4; i++) pthread_create(&threads[i], nullptr, stress_thread_main, reinterpret_cast<void*>(i));
    usleep(static_cast<useconds_t>(STRESS_TICKS * TICK_US));
    is_stressing = false;
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    fclose(stress_out);
    return bench::micros_since(start) / 1e6;
}

// --- children -----------------------------------------------------------------------

// Runs the program as a child in the given mode; false when it did not end
// well within the seconds allowed (it is killed then).
bool run_child(const char* self, const char* mode, int seconds_allowed, double* seconds_taken) {
    const auto start = bench::Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (bench::micros_since(start) > seconds_allowed * 1e6) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        usleep(10000);
    }
    if (seconds_taken != nullptr) *seconds_taken = bench::micros_since(start) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "stress") == 0) return run_stress();
    if (argc == 2) return run_latency(argv[1]);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    printf("preemption benchmark, build: %s\n", bench::build_type());
    fflush(stdout);
    for (const char* mode : {"pinned", "free"}) {
        if (!run_child(self, mode, 120, nullptr)) printf("%s: failed\n", mode);
    }
    std::vector<double> times;
    int completed = 0;
    for (int i = 0; i < STRESS_RUNS; i++) {
        double seconds = 0;
        if (run_child(self, "stress", STRESS_SECONDS_ALLOWED, &seconds)) {
            completed++;
            times.push_back(seconds);
        }
    }
    printf("stress: printf and malloc in tasks preempted at every tick, %d runs of %lu ticks\n", STRESS_RUNS,
           static_cast<unsigned long>(STRESS_TICKS));
    printf("  %-24s %10d of %d\n", "stress_completed", completed, STRESS_RUNS);
    if (!times.empty()) print_figure("stress_run_time", percentile(times, 0.5), "s", stress_threads_seconds());
    return completed == STRESS_RUNS ? 0 : 1;
}
