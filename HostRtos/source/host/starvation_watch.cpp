// The watcher looks at the running task a few times per threshold. With
// preemption a task of higher priority takes the processor within a tick, so
// the warning means that something holds preemption off: a critical section
// or a suspended scheduler, co-operative scheduling, or a task that spends
// its time where no safe point is (the C library, system calls). A stretch
// is the time between two RTOS calls of the same running task, measured in
// the CPU time of its thread, so that a loaded machine that merely delays the
// thread raises no warning (nor does the virtual clock, which counts CPU
// time as it passes).
#include "starvation_watch.h"

#include "environment_setting.h"

#include "clock.h"
#include "cpu_pinning.h"
#include "host_rtos.h"
#include "scheduler_state.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace host_rtos {

namespace {

constexpr uint32_t DEFAULT_THRESHOLD_MS = 100;
constexpr uint32_t MIN_PERIOD_MS = 5;

// Milliseconds; 0: off.
std::atomic<uint32_t> threshold_ms {DEFAULT_THRESHOLD_MS};
bool is_set_by_call = false;
bool is_watching = false;
// The watcher waits here while the idle task runs: an idle system costs nothing.
Parker watch_parker;

int64_t thread_cpu_ns(pthread_t thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0) return -1;
    timespec now {};
    if (clock_gettime(clock, &now) != 0) return -1;
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A task of higher priority than the running one that is ready, or whose
// deadline has passed (nobody has processed it: the running task makes no call).
const Tcb* outranking_task(const Tcb* running) {
    if (scheduler.ready_bits != 0 && highest_ready_priority() > running->priority) {
        return scheduler.ready[highest_ready_priority()].head;
    }
    const TickType_t now = clock_now();
    for (const Tcb* task = scheduler.delayed.head; task != nullptr && task->wake_time <= now;
         task = DelayList::next(task)) {
        if (task->priority > running->priority) return task;
    }
    return nullptr;
}

// Why the running task keeps the processor although a higher one is ready.
const char* why_not_preempted() {
    if (!configUSE_PREEMPTION) return "and scheduling is co-operative (configUSE_PREEMPTION 0)";
    if (scheduler.hold_count > 0) return "inside a critical section or with the scheduler suspended";
    return "and has not been at a point where it can be preempted (it runs outside the program's own code)";
}

struct Stretch {
    const Tcb* task = nullptr;
    uint64_t calls = 0;
    int64_t cpu_at_start = 0;
    bool is_reported = false;
};

void look_at_running_task(Stretch& stretch, uint32_t threshold) {
    const Tcb* running = scheduler.current;
    if (!scheduler_running() || scheduler.is_forked_child || running == nullptr || running == scheduler.idle ||
        running->state != TaskRunState::Running) {
        stretch = Stretch {};
        return;
    }
    if (running != stretch.task || scheduler.rtos_calls != stretch.calls) {
        stretch = Stretch {running, scheduler.rtos_calls, thread_cpu_ns(running->thread), false};
        return;
    }
    if (stretch.is_reported || stretch.cpu_at_start < 0) return;
    const int64_t ran_ns = thread_cpu_ns(running->thread) - stretch.cpu_at_start;
    if (ran_ns < static_cast<int64_t>(threshold) * 1000000LL) return;
    const Tcb* waiting = outranking_task(running);
    if (waiting == nullptr) return;
    stretch.is_reported = true;
    fprintf(stderr,
            "host RTOS: task \"%s\" (priority %lu) has run for %lld ms without an RTOS call while task \"%s\" "
            "(priority %lu) is ready, %s\n",
            running->name, running->priority, static_cast<long long>(ran_ns / 1000000LL), waiting->name,
            waiting->priority, why_not_preempted());
}

void* watch_main(void*) {
    // Not a task: made by a task, it would share the tasks' CPU.
    scheduler_mutex.lock();
    unpin_this_thread();
    scheduler_mutex.unlock();
    Stretch stretch;
    for (;;) {
        const uint32_t threshold = threshold_ms.load(std::memory_order_relaxed);
        const uint32_t period = threshold / 4 > MIN_PERIOD_MS ? threshold / 4 : MIN_PERIOD_MS;
        usleep(period * 1000);
        if (threshold == 0) continue;
        // The raw lock: the watcher's own look is no RTOS call of the running task.
        scheduler_mutex.lock();
        while (scheduler.current == scheduler.idle && scheduler.idle != nullptr && !scheduler.is_ended) {
            scheduler.is_watch_parked = true;
            prepare_to_park(watch_parker);
            scheduler_mutex.unlock();
            await_turn(scheduler_mutex, watch_parker);
        }
        scheduler.is_watch_parked = false;
        const bool is_ended = scheduler.is_ended;
        if (!is_ended) look_at_running_task(stretch, threshold);
        scheduler_mutex.unlock();
        if (is_ended) return nullptr;
    }
}

} // namespace

void resume_starvation_watch() {
    scheduler.is_watch_parked = false;
    unpark(watch_parker);
}

void start_starvation_watch() {
    if (!is_set_by_call) {
        threshold_ms.store(static_cast<uint32_t>(unsigned_environment_setting(
            "HOST_RTOS_STARVATION_MS", UINT32_MAX, threshold_ms.load(), "milliseconds (0: off)")));
    }
    if (is_watching || threshold_ms.load() == 0) return;
    pthread_t thread;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    is_watching = pthread_create(&thread, &attributes, watch_main, nullptr) == 0;
    pthread_attr_destroy(&attributes);
}

} // namespace host_rtos

extern "C" void vHostRtosSetStarvationWarning(uint32_t ulMilliseconds) {
    host_rtos::lock();
    host_rtos::threshold_ms.store(ulMilliseconds, std::memory_order_relaxed);
    host_rtos::is_set_by_call = true;
    if (host_rtos::scheduler_running()) host_rtos::start_starvation_watch();
    host_rtos::unlock();
}
