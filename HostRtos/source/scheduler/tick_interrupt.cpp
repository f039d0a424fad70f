// The tick interrupt's thread.
//
// With configUSE_TICK_HOOK the thread does not process the ticks itself: it
// asks the running task's thread to (request_tick), so that the hook runs
// while no task runs, as inside the interrupt, and the tasks it readies run
// after it, highest first.
//
// Real clock: it sleeps until the next tick at which something is due (the
// first deadline; every tick while time slicing may end a turn or while the
// tick hook is configured) and processes the ticks then, as the interrupt
// would; a task of higher priority that this readies takes the processor
// through request_preemption().
//
// Virtual clock: time does not pass by itself while a task computes. The
// thread looks every tick period of real time at the CPU time the running
// task has used since it took the processor, and moves the clock one tick
// for each whole tick period of it (the remainder stays with the stretch; a
// switch starts a new stretch). Each look moves the clock by one tick at the
// most, as one tick interrupt would, and none while a preemption it asked for
// is still pending (the interrupt is masked until the switch): so a look that
// comes late, because the machine is busy, still ends a time slice or readies
// a task at the very next tick; what is left of the stretch's time is
// credited by further looks soon after. So a busy wait on the tick count ends, a
// task that computes long lets the deadlines of others come, and a task that
// runs for less than a tick period between switches never moves the clock:
// runs whose tasks block stay exactly deterministic.
#include "tick_interrupt.h"

#include "clock.h"
#include "cpu_pinning.h"
#include "preemption.h"
#include "schedule_explorer.h"
#include "scheduler_state.h"

#include <pthread.h>
#include <time.h>

namespace host_rtos {

namespace {

// A pending preemption is tried again this often (the running task was
// outside the program's own code, or inside the RTOS).
constexpr int64_t RETRY_NS = 50 * 1000;
// With nothing planned the thread still looks now and then.
constexpr int64_t IDLE_LOOK_NS = 100 * 1000 * 1000;

Parker ticker_parker;
bool is_started = false;
// When the thread looks next, in nanoseconds of the monotonic clock (the lock held).
int64_t next_look_ns = 0;
// The running task's stretch holds CPU time not yet turned into ticks.
bool is_credit_left = false;

int64_t monotonic_ns() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

timespec timespec_of(int64_t ns) {
    timespec result {};
    result.tv_sec = ns / 1000000000LL;
    result.tv_nsec = ns % 1000000000LL;
    return result;
}

int64_t ns_of(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1000000000LL + time.tv_nsec; }

int64_t thread_cpu_ns(pthread_t thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0) return -1;
    timespec now {};
    if (clock_gettime(clock, &now) != 0) return -1;
    return ns_of(now);
}

bool is_task_computing() {
    if (!scheduler_running() || scheduler.is_forked_child) return false;
    const Tcb* running = scheduler.current;
    return running != nullptr && running != scheduler.idle;
}

// The CPU time of the running task's current stretch on the processor.
struct Stretch {
    const Tcb* task = nullptr;
    uint64_t switch_count = 0;
    int64_t credited_up_to_ns = 0;  // CPU time of the thread already turned into ticks
};

void credit_computing(Stretch& stretch) {
    const Tcb* running = scheduler.current;
    const int64_t cpu = thread_cpu_ns(running->thread);
    if (cpu < 0) return;
    // Under a schedule seed a stretch ends at every RTOS call as well: the
    // explorer says how long those last.
    const bool is_new_explored_stretch = exploring() && is_new_computing_stretch(running);
    if (running != stretch.task || scheduler.switch_count != stretch.switch_count || is_new_explored_stretch) {
        stretch = Stretch {running, scheduler.switch_count, cpu};
        return;
    }
    const int64_t ticks = (cpu - stretch.credited_up_to_ns) / NANOS_PER_TICK;
    if (ticks <= 0) return;
    if (exploring()) note_computing_credit(running);
    clock_advance(1);
    stretch.credited_up_to_ns += NANOS_PER_TICK;
    is_credit_left = ticks > 1;
}

// The tick at which the next look is due on the real clock.
TickType_t next_tick_due() {
    TickType_t tick = scheduler.delayed.empty() ? portMAX_DELAY : scheduler.delayed.head->wake_time;
    bool is_every_tick = configUSE_TICK_HOOK != 0;
#if configUSE_PREEMPTION && configUSE_TIME_SLICING
    const Tcb* running = scheduler.current;
    if (running != nullptr && scheduler.ready[running->priority].size > 1) is_every_tick = true;
#endif
    if (is_every_tick && scheduler.processed_tick + 1 < tick) tick = scheduler.processed_tick + 1;
    return tick;
}

void plan_next_look() {
    const int64_t now = monotonic_ns();
    scheduler.ticker_look_tick = portMAX_DELAY;
    if (scheduler.is_preemption_pending) {
        next_look_ns = now + RETRY_NS;
    } else if (clock_is_virtual()) {
        next_look_ns = now + (is_credit_left ? RETRY_NS : NANOS_PER_TICK);
    } else {
        const TickType_t tick = next_tick_due();
        scheduler.ticker_look_tick = tick;
        next_look_ns = tick == portMAX_DELAY ? now + IDLE_LOOK_NS : ns_of(clock_real_time_of(tick));
    }
}

// One look: the tick interrupt.
void look(Stretch& stretch) {
    // Asked again below while still needed.
    const bool was_preemption_pending = scheduler.is_preemption_pending;
    scheduler.is_preemption_pending = false;
    is_credit_left = false;
    if (clock_is_virtual() && !was_preemption_pending) credit_computing(stretch);
#if configUSE_TICK_HOOK
    // The hook runs where the interrupt would run it: in the running task's
    // thread, which stops for it (from the preemption signal, or at its next
    // RTOS call) and switches only once it has returned.
    if (clock_now() != scheduler.processed_tick) request_tick();
#else
    process_deadlines();
#endif
    // Readied tasks (is_outside_wake) and time slices alike.
    scheduler.is_outside_wake = false;
    request_preemption();
}

void* ticker_main(void*) {
    // Not a task: made from a task's thread, it would share the tasks' CPU.
    scheduler_mutex.lock();
    unpin_this_thread();
    Stretch stretch;
    for (;;) {
        if (scheduler.is_ended) break;
        if (!is_task_computing()) {
            // The idle task runs (or nothing does): it wakes tasks itself.
            stretch = Stretch {};
            scheduler.is_ticker_parked = true;
            scheduler.ticker_look_tick = portMAX_DELAY;
            prepare_to_park(ticker_parker);
            scheduler_mutex.unlock();
            await_turn(scheduler_mutex, ticker_parker);
            scheduler.is_ticker_parked = false;
            continue;
        }
        plan_next_look();
        const timespec until = timespec_of(next_look_ns);
        prepare_to_park(ticker_parker);
        scheduler_mutex.unlock();
        await_turn_until(scheduler_mutex, ticker_parker, until);
        if (scheduler.is_ended) break;
        if (is_task_computing()) look(stretch);
        // unlock() sends a preemption signal that the look asked for.
        const int target = scheduler.preemption_target;
        scheduler.preemption_target = 0;
        if (target != 0) {
            scheduler_mutex.unlock();
            send_requested_preemption(target);
            scheduler_mutex.lock();
        }
    }
    scheduler_mutex.unlock();
    return nullptr;
}

void wake_ticker() { unpark(ticker_parker); }

} // namespace

void start_tick_interrupt() {
    if (is_started) return;
    pthread_t thread;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    is_started = pthread_create(&thread, &attributes, ticker_main, nullptr) == 0;
    pthread_attr_destroy(&attributes);
}

void tick_interrupt_task_running() {
    scheduler.is_ticker_parked = false;
    wake_ticker();
}

void tick_interrupt_look_by(TickType_t tick) {
    if (scheduler.is_ticker_parked || clock_is_virtual()) return;
    if (tick < scheduler.ticker_look_tick) {
        scheduler.ticker_look_tick = tick;
        wake_ticker();
    }
}

void tick_interrupt_retry_soon() {
    if (scheduler.is_ticker_parked) return;
    if (next_look_ns > monotonic_ns() + RETRY_NS) {
        next_look_ns = 0;
        wake_ticker();
    }
}

} // namespace host_rtos
