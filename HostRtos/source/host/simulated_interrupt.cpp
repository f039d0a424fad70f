// Simulated interrupt sources and their delivery.
#include "simulated_interrupt.h"

#include "host_rtos.h"
#include "schedule_explorer.h"
#include "scheduler_state.h"
#include "trace.h"

namespace host_rtos {

unsigned pending_interrupt_count = 0;

namespace {

constexpr unsigned MAX_INTERRUPTS = 32;

struct SimulatedInterrupt {
    const char* name;
    void (*handler)(void*);
    void* parameter;
    bool is_pending;       // the line is raised
    uint64_t due_step;     // taken at this choice point or later
};

SimulatedInterrupt interrupts[MAX_INTERRUPTS];
unsigned interrupt_count = 0;
thread_local bool is_in_handler = false;

bool may_take_here(const Tcb* me) {
    return me != nullptr && me == scheduler.current && scheduler_running() && !scheduler.is_forked_child &&
           scheduler.hold_count == 0 && !is_in_handler && !scheduler.is_processing_ticks;
}

// Runs a handler in interrupt context: the lock is let go for it, and while
// it runs no task switch happens (the scheduler treats it as the tick hook).
void run_handler(SimulatedInterrupt& source) {
    source.is_pending = false;
    pending_interrupt_count--;
    if (tracing()) trace_interrupt(source.name, true);
    scheduler.is_processing_ticks = true;
    is_in_handler = true;
    scheduler_mutex.unlock();
    source.handler(source.parameter);
    scheduler_mutex.lock();
    is_in_handler = false;
    scheduler.is_processing_ticks = false;
    if (tracing()) trace_interrupt(source.name, false);
}

} // namespace

bool in_simulated_interrupt() { return is_in_handler; }


bool take_due_interrupts(Tcb* me, bool all) {
    if (pending_interrupt_count == 0 || !may_take_here(me)) return false;
    bool has_taken = false;
    for (;;) {
        // The due ones, in the order of registration; the explorer picks which goes first.
        unsigned due[MAX_INTERRUPTS];
        unsigned count = 0;
        const uint64_t step = exploration_step();
        for (unsigned i = 0; i < interrupt_count; i++) {
            if (interrupts[i].is_pending && (all || interrupts[i].due_step <= step)) due[count++] = i;
        }
        if (count == 0) return has_taken;
        run_handler(interrupts[due[pick_interrupt(count)]]);
        has_taken = true;
        // The handler ran without the lock: go on only while this is still a place for interrupts.
        if (!may_take_here(me)) return true;
    }
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" HostRtosInterrupt_t xHostRtosCreateInterrupt(const char* pcName, void (*pxHandler)(void*),
                                                        void* pvParameter) {
    configASSERT(pxHandler != nullptr);
    lock();
    HostRtosInterrupt_t handle = -1;
    if (interrupt_count < MAX_INTERRUPTS) {
        handle = static_cast<HostRtosInterrupt_t>(interrupt_count);
        interrupts[interrupt_count++] = SimulatedInterrupt {pcName, pxHandler, pvParameter, false, 0};
    }
    unlock();
    return handle;
}

extern "C" void vHostRtosTriggerInterrupt(HostRtosInterrupt_t xInterrupt) {
    Tcb* me = enter();
    // Tasks, handlers and timer callbacks raise lines; a plain thread stays outside the schedule.
    HOST_RTOS_ASSERT_LOCKED(xInterrupt >= 0 && static_cast<unsigned>(xInterrupt) < interrupt_count);
    HOST_RTOS_ASSERT_LOCKED(me != nullptr || !scheduler_running());
    SimulatedInterrupt& source = interrupts[xInterrupt];
    // A line raised again before it is taken stays one interrupt, as a pending bit does.
    if (!source.is_pending) {
        source.is_pending = true;
        source.due_step = exploration_step() + interrupt_delay();
        pending_interrupt_count++;
    }
    if (take_due_interrupts(me, false)) preempt_if_needed();
    leave();
}
