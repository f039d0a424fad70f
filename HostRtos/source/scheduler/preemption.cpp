// Preemption at safe points.
//
// A task that computes without RTOS calls is preempted by a signal sent to
// its thread (SIGSYS, see below). The handler runs on the task's own thread
// stack and, when the interrupted point is safe, switches tasks right there:
// the thread parks inside the handler, exactly as it would inside an RTOS
// call, and returns from the handler to the interrupted code when the task
// gets the processor back. No task code ever runs on a signal stack or on
// another task's thread. When the point is not safe the handler returns at
// once, the preemption stays pending, and the tick interrupt's thread sends
// the signal again every RETRY_NS until the task has given way (or it makes
// an RTOS call, which takes the preemption as well).
//
// Why a switch at a safe point is sound:
// - Safe means the interrupted program counter lies in the program's own
//   executable code, and the thread is not inside the host RTOS: it does not
//   hold the scheduler lock (the handler only try_lock()s it, so a thread
//   interrupted while it or another thread holds it is retried), does not
//   wait for its turn, and holds neither the heap nor the critical-section
//   mask (thread_in_rtos()). RTOS code that runs without any of these
//   touches nothing shared: preempting it is preempting just before or
//   after an RTOS call. Code of the C library, the C++ runtime, the
//   unwinder, the dynamic loader, the vDSO and a sanitizer runtime lives in
//   shared objects, outside that range; a sanitizer runtime linked into the
//   program itself is left out as well (program_code.h).
// - So the preempted thread holds none of the C library's locks (malloc,
//   stdio, locale, the loader's): it is between calls, just as at the start
//   of an RTOS call. Parking it there is what a switch inside an RTOS call
//   does, and the task that runs next can take every such lock. The one
//   exception is program code that the C library calls back while it holds
//   a lock of its own (a comparison for qsort is fine; a stream's cookie
//   function, a printf extension or a dl_iterate_phdr callback are not): a
//   task preempted there leaves that lock taken until it runs again.
// - C++ exceptions: throwing, the search for a handler and the unwinding
//   itself run in the C++ runtime and the unwinder (not safe); the program's
//   own landing pads and catch blocks run with no runtime lock held, and the
//   exception in flight is the thread's own (thread-local globals of the
//   runtime), which no other task touches. A task preempted in a destructor
//   during unwinding resumes the unwinding where it stopped.
// - Thread-local storage: every task is its own thread, so `thread_local`
//   variables and errno are never shared by a switch; the handler saves and
//   restores errno. The program's own thread-local variables are reached
//   without calls (static TLS); the first touch of a dynamic module's TLS
//   goes through __tls_get_addr in the loader, which is not safe.
// - Function-local statics: a task preempted inside the initialiser of one
//   holds its guard, and a task that reaches the same initialiser meanwhile
//   waits for it in the C++ runtime, as on a device whose runtime guards
//   statics with a lock.
// - A signal that arrives during a system call is delivered as the call
//   returns, inside the C library: a task that spends nearly all its time in
//   the C library or in system calls is preempted late (tens of retries), as
//   the starvation warning then says.
// - The signal is SIGSYS, which nothing else in the process sends. Under the
//   thread sanitizer it is SIGURG: the sanitizer holds such a signal back
//   until the thread enters or leaves a function it intercepts, and runs the
//   handler there, where its runtime holds none of its own locks (a signal
//   it delivers at once, as SIGSYS, can deadlock inside its runtime). A loop
//   that calls no intercepted function is not preempted under it.
#include "preemption.h"

#include "program_code.h"

#include "scheduler_state.h"
#include "thread_pool.h"
#include "tick_interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace host_rtos {

namespace {

#if defined(__SANITIZE_THREAD__)
#define HOST_RTOS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOST_RTOS_THREAD_SANITIZER 1
#endif
#endif

#ifdef HOST_RTOS_THREAD_SANITIZER
constexpr int PREEMPTION_SIGNAL = SIGURG;
#else
constexpr int PREEMPTION_SIGNAL = SIGSYS;
#endif
bool is_async_possible = false;

__attribute__((tls_model("initial-exec"))) thread_local bool is_in_handler_switch = false;

__attribute__((no_sanitize("address", "thread", "undefined"))) uintptr_t interrupted_pc(void* context) {
    const auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(machine->gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(machine->pc);
#else
    (void)machine;
    return 0;
#endif
}

void preempt_from_signal() {
    // The tick interrupt's thread or a plain thread may hold the lock: retried.
    if (!scheduler_mutex.try_lock()) return;
    Tcb* me = thread_task;
    if (me != nullptr && me == scheduler.current) {
#if configUSE_TICK_HOOK
        // The tick interrupt, hook included; a critical section masks it
        // (vTaskSuspendAll does not, as on FreeRTOS).
        if (scheduler.hold_count == scheduler.suspend_all_count) process_deadlines();
#endif
        if (preemption_due()) {
            is_in_handler_switch = true;
            take_preemption(me);
            is_in_handler_switch = false;
        }
    }
    unlock();
}

__attribute__((no_sanitize("address", "thread", "undefined"))) void on_preemption_signal(int, siginfo_t*,
                                                                                         void* context) {
    if (thread_in_rtos() || !is_program_code(interrupted_pc(context))) return;
    const int saved_errno = errno;
    preempt_from_signal();
    errno = saved_errno;
}

} // namespace

void start_preemption() {
    if (!configUSE_PREEMPTION) return;
    if (!find_program_code()) {
        fprintf(stderr,
                "host RTOS: the program's own code cannot be told apart from the sanitizer runtime linked into it; "
                "tasks are preempted only at their RTOS calls\n");
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = on_preemption_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    is_async_possible = sigaction(PREEMPTION_SIGNAL, &action, nullptr) == 0;
}

bool preemption_due() {
#if configUSE_PREEMPTION
    if (!scheduler_running() || scheduler.is_forked_child) return false;
    const Tcb* running = scheduler.current;
    if (running == nullptr || running == scheduler.idle || running->state != TaskRunState::Running) return false;
    if (scheduler.hold_count > 0 || scheduler.is_processing_ticks) return false;
    if (scheduler.ready_bits != 0 && highest_ready_priority() > running->priority) return true;
    return scheduler.is_slice_due;
#else
    return false;
#endif
}

namespace {

void signal_running_task() {
    scheduler.is_preemption_pending = true;
    if (is_async_possible && scheduler.current->worker != nullptr) {
        scheduler.preemption_target = scheduler.current->worker->thread_id.load(std::memory_order_acquire);
    }
    tick_interrupt_retry_soon();
}

} // namespace

void request_preemption() {
    if (preemption_due()) signal_running_task();
}

void request_tick() {
    const Tcb* running = scheduler.current;
    if (!scheduler_running() || scheduler.is_forked_child || running == nullptr || running == scheduler.idle) return;
    signal_running_task();
}

void send_requested_preemption(int thread_id) {
    syscall(SYS_tgkill, getpid(), thread_id, PREEMPTION_SIGNAL);
}

bool take_preemption(Tcb* me) {
    scheduler.is_slice_due = false;
    scheduler.is_preemption_pending = false;
    // The preempted task stays where it is in its ready list: the next task
    // of the highest priority is the one after the index, as at any switch.
    Tcb* next = select_next();
    if (next == me) return false;
    switch_to(me, next);
    return true;
}

void prepare_thread_for_task() {
    // A task deleted while it was parked inside the handler leaves the thread
    // by a long jump, with the signal still blocked.
    if (!is_in_handler_switch) return;
    is_in_handler_switch = false;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, PREEMPTION_SIGNAL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

} // namespace host_rtos
