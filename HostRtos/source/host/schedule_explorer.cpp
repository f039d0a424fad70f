// The schedule explorer: a seeded random source and the strategy that turns
// it into the choices of one schedule.
//
// Strategy. Each seed draws one of two searches, as the literature on
// randomized concurrency testing suggests combining them:
// - Random walk with a per-run rate: each stretch of computing between two
//   RTOS calls lasts a random time around a mean drawn per run (1 to 32 us,
//   log-uniform: from a fast core to a slow one), and at a rate drawn per run
//   (1 in 4 to 1 in 1024 calls) a stretch is long: it lasts until the next
//   tick when a sleeping task wakes at it, so that this task preempts there. Dense runs
//   find faults that need several preemptions; sparse runs leave a long
//   prefix undisturbed.
// - Change points, after probabilistic concurrency testing (PCT): the run
//   goes undisturbed (computing is short) except at 1 to 3 calls drawn
//   uniformly below a depth of 8 to 4096 calls, where the stretch is long.
//   A fault that needs d preemptions at the right calls of
//   a run of k calls is found with a probability of about 1/k^d per seed, at
//   every scale, which the random walk does not promise for long runs.
// With a fixed-priority scheduler the explorer cannot reorder tasks as PCT
// does with thread priorities; what it moves is when time passes (and so
// when a tick readies a task that preempts) and when interrupts come.
// A long stretch ends only a delay (vTaskDelay, vTaskDelayUntil) that ends at
// the next tick, never a timeout of a wait on an object nor a later delay: a
// program may count on its partner answering within a timeout, or reaching
// its next call before a delay of a few ticks ends, while it only computes
// briefly; a schedule that breaks that would be no fault of the program.
// Interrupt delays are drawn the same way: geometric around a per-run mean
// (random walk) or uniform below the run's depth (change points).
#include "schedule_explorer.h"

#include "clock.h"
#include "environment_setting.h"
#include "host_rtos.h"
#include "scheduler_state.h"
#include "simulated_interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>
#include <unordered_map>

namespace host_rtos {

bool is_exploring = false;
TickType_t wait_limit_ticks = 0;

namespace {

constexpr TickType_t MAX_LONG_STRETCH_TICKS = 1;

// xoshiro256** seeded through splitmix64: fast, and the same sequence on every machine.
struct Random {
    uint64_t state[4];

    void seed(uint64_t value) {
        for (uint64_t& word : state) {
            value += 0x9e3779b97f4a7c15ULL;
            uint64_t z = value;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    static uint64_t rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t next() {
        const uint64_t result = rotate(state[1] * 5, 7) * 9;
        const uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = rotate(state[3], 45);
        return result;
    }

    // Uniform below bound (bound > 0).
    uint64_t below(uint64_t bound) { return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * bound) >> 64); }
    // Uniform in [low, high].
    uint64_t between(uint64_t low, uint64_t high) { return low + below(high - low + 1); }
};

enum class Strategy { RandomWalk, ChangePoints };

constexpr int MAX_CHANGE_POINTS = 3;

struct Exploration {
    uint64_t seed;
    bool is_seed_set_by_call;
    Random random;
    Strategy strategy;
    uint64_t step;               // choice points taken so far
    int64_t mean_computing_ns;   // mean stretch of computing between RTOS calls
    uint64_t jump_one_in;        // random walk: rate of stretches until the next deadline
    uint64_t depth;              // change points: the calls they are drawn below
    uint64_t change_points[MAX_CHANGE_POINTS];  // ascending
    int change_count;
    int next_change;
    uint64_t interrupt_mean;     // random walk: mean delay of an interrupt, in calls
};

Exploration run {};
bool is_seed_reported = false;
std::unordered_map<const void*, unsigned>* object_numbers = nullptr;

void plan_run() {
    run.random.seed(run.seed);
    run.step = 0;
    run.strategy = run.random.below(2) == 0 ? Strategy::RandomWalk : Strategy::ChangePoints;
    if (run.strategy == Strategy::RandomWalk) {
        run.mean_computing_ns = static_cast<int64_t>(1) << run.random.between(10, 15);
        run.jump_one_in = static_cast<uint64_t>(1) << run.random.between(2, 10);
        run.interrupt_mean = static_cast<uint64_t>(1) << run.random.between(0, 6);
        return;
    }
    // Short stretches still let polling loops see time pass: a tick about every thousand calls.
    run.mean_computing_ns = 1000;
    run.depth = static_cast<uint64_t>(1) << run.random.between(3, 12);
    run.change_count = static_cast<int>(run.random.between(1, MAX_CHANGE_POINTS));
    for (int i = 0; i < run.change_count; i++) run.change_points[i] = 1 + run.random.below(run.depth);
    // Ascending, for the walk along the run (insertion sort of at most three).
    for (int i = 1; i < run.change_count; i++) {
        for (int j = i; j > 0 && run.change_points[j - 1] > run.change_points[j]; j--) {
            const uint64_t swap = run.change_points[j];
            run.change_points[j] = run.change_points[j - 1];
            run.change_points[j - 1] = swap;
        }
    }
    run.next_change = 0;
}

// A failing run names its seed even when it ends in an abort (a fatal check,
// a failed assertion, the deadlock report).
void on_fatal_signal(int signal_number) {
    if (!is_seed_reported && !scheduler.is_forked_child) {
        is_seed_reported = true;
        char line[160];
        const int length = snprintf(line, sizeof(line),
                                    "host RTOS: schedule seed %llu (replay: HOST_RTOS_SCHEDULE_SEED=%llu)\n",
                                    static_cast<unsigned long long>(run.seed), static_cast<unsigned long long>(run.seed));
        if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void install_fatal_signal_report() {
    for (const int signal_number : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction action {};
        struct sigaction previous {};
        sigaction(signal_number, nullptr, &previous);
        // A handler of the program's own (or of a sanitizer) stays.
        if (previous.sa_handler != SIG_DFL) continue;
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

// The tick at which the next sleeping task wakes, if that is the next tick; else portMAX_DELAY.
TickType_t next_delay_end() {
    const TickType_t limit = clock_now() + MAX_LONG_STRETCH_TICKS;
    for (const Tcb* task = scheduler.delayed.head; task != nullptr && task->wake_time <= limit;
         task = DelayList::next(task)) {
        if (task->wait_kind == WaitKind::Delay) return task->wake_time;
    }
    return portMAX_DELAY;
}

// Whether the stretch of computing before this call lasts until the next deadline.
bool is_long_stretch() {
    if (run.strategy == Strategy::RandomWalk) return run.random.below(run.jump_one_in) == 0;
    bool is_change = false;
    while (run.next_change < run.change_count && run.change_points[run.next_change] <= run.step) {
        is_change = run.change_points[run.next_change] == run.step || is_change;
        run.next_change++;
    }
    return is_change;
}

TickType_t last_wait_check = 0;

// Takes the wait limit from the environment (a value that is no number stops the program).
void take_wait_limit() {
    constexpr uint64_t MAX_LIMIT_MS = 1000ULL * 1000 * 1000 * 1000;
    wait_limit_ticks = pdMS_TO_TICKS(unsigned_environment_setting("HOST_RTOS_WAIT_LIMIT_MS", MAX_LIMIT_MS, 0, "milliseconds"));
}

// Once per tick: a task ready without running, or waiting for an object,
// for longer than the limit is reported. Delays, suspensions, the idle task
// and the timer service's wait for commands are no such waits.
void check_wait_limits() {
    const TickType_t now = clock_now();
    if (now == last_wait_check) return;
    last_wait_check = now;
    for (const Tcb* task = scheduler.all.head; task != nullptr; task = TaskList::next(task)) {
        if (task == scheduler.idle || task == timer_service() || now - task->state_since <= wait_limit_ticks) continue;
        const bool is_starved = task->state == TaskRunState::Ready;
        const bool is_waiting = task->state == TaskRunState::Blocked && task->wait_kind != WaitKind::Delay &&
                                task->wait_kind != WaitKind::None;
        if (is_starved || is_waiting) report_long_wait(task, now - task->state_since, wait_limit_ticks);
    }
}

} // namespace

void start_exploration() {
    take_wait_limit();
    if (!run.is_seed_set_by_call) {
        if (environment_setting("HOST_RTOS_SCHEDULE_SEED") == nullptr) return;
        run.seed = unsigned_environment_setting("HOST_RTOS_SCHEDULE_SEED", UINT64_MAX, 0, "seed");
    }
    // The real clock's timing is the machine's: a seed means nothing there
    // (and real-clock programs run by an exploration stay as they are).
    if (!clock_is_virtual()) return;
    clock_use_explored();
    plan_run();
    install_fatal_signal_report();
    is_exploring = true;
}

void explore_rtos_call(Tcb* me) {
    if (wait_limit_ticks != 0 && !scheduler.is_forked_child) check_wait_limits();
    if (!is_exploring) {
        take_due_interrupts(me, false);
        return;
    }
    // Interrupts and the tick are masked in a critical section and pended while
    // the scheduler is suspended: no choice there.
    if (me == nullptr || me != scheduler.current || scheduler.hold_count > 0 || scheduler.is_forked_child) return;
    if (scheduler.is_processing_ticks || in_simulated_interrupt()) return;
    run.step++;
    int64_t computing = static_cast<int64_t>(run.random.below(static_cast<uint64_t>(2 * run.mean_computing_ns)));
    if (is_long_stretch()) {
        const TickType_t wake = next_delay_end();
        if (wake != portMAX_DELAY) {
            const int64_t until = static_cast<int64_t>(wake) * NANOS_PER_TICK - clock_now_ns();
            if (until > computing) computing = until;
        }
    }
    clock_advance_ns(computing);
    take_due_interrupts(me, false);
}

bool explore_idle_point() {
    if (wait_limit_ticks != 0 && !scheduler.is_forked_child) check_wait_limits();
    return take_due_interrupts(scheduler.idle, true);
}

bool is_new_computing_stretch(const Tcb* running) {
    static const Tcb* watched = nullptr;
    static uint64_t watched_step = 0;
    if (running == watched && run.step == watched_step) return false;
    watched = running;
    watched_step = run.step;
    return true;
}

void note_computing_credit(const Tcb* running) {
    static bool is_reported = false;
    if (is_reported) return;
    is_reported = true;
    fprintf(stderr,
            "host RTOS: task \"%s\" computes a tick period without RTOS calls: the clock follows its CPU time "
            "there, and schedule seed %llu may not replay exactly\n",
            running->name, static_cast<unsigned long long>(run.seed));
}

bool timer_goes_after_equal() { return !is_exploring || run.random.below(2) == 0; }

uint64_t exploration_step() { return run.step; }

uint64_t interrupt_delay() {
    if (!is_exploring) return 0;
    if (run.strategy == Strategy::ChangePoints) return run.random.below(run.depth);
    // Geometric with the run's mean.
    uint64_t delay = 0;
    while (run.random.below(run.interrupt_mean + 1) != 0) delay++;
    return delay;
}

unsigned pick_interrupt(unsigned count) {
    return is_exploring ? static_cast<unsigned>(run.random.below(count)) : 0;
}

bool schedule_seed(uint64_t* seed) {
    if (!is_exploring) return false;
    *seed = run.seed;
    return true;
}

void report_schedule_seed() {
    if (!is_exploring || is_seed_reported) return;
    is_seed_reported = true;
    fprintf(stderr, "host RTOS: schedule seed %llu (replay: HOST_RTOS_SCHEDULE_SEED=%llu)\n",
            static_cast<unsigned long long>(run.seed), static_cast<unsigned long long>(run.seed));
    fflush(stderr);
}

void object_text(const void* object, char* text, size_t size) {
    if (!is_exploring) {
        snprintf(text, size, "%p", object);
        return;
    }
    if (object_numbers == nullptr) object_numbers = new (std::nothrow) std::unordered_map<const void*, unsigned>();
    if (object_numbers == nullptr) {
        snprintf(text, size, "#?");
        return;
    }
    auto found = object_numbers->find(object);
    if (found == object_numbers->end()) found = object_numbers->emplace(object, object_numbers->size() + 1).first;
    snprintf(text, size, "#%u", found->second);
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" void vHostRtosSetScheduleSeed(uint64_t ullSeed) {
    // The schedule is fixed from the first tick on.
    configASSERT(!scheduler_started());
    run.seed = ullSeed;
    run.is_seed_set_by_call = true;
}

extern "C" BaseType_t xHostRtosGetScheduleSeed(uint64_t* pullSeed) {
    configASSERT(pullSeed != nullptr);
    lock();
    const bool has_seed = schedule_seed(pullSeed);
    unlock();
    return has_seed ? pdTRUE : pdFALSE;
}

extern "C" void vHostRtosReportScheduleSeed(void) {
    lock();
    report_schedule_seed();
    unlock();
}
