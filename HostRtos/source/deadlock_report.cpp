// The deadlock report: when every task waits without a deadline, nothing can
// ever run again. Rather than hang, the process prints who waits on what and
// aborts.
#include "schedule_explorer.h"
#include "scheduler.h"
#include "trace.h"

#include "event_groups.h"

#include <cstdio>
#include <cstdlib>

namespace host_rtos {

namespace {

// No default label, so a compiler that checks enum switches can point out a state with no case
// here. Such a value is printed as "?".
const char* state_text(const Tcb* task) {
    switch (task->state) {
        case TaskRunState::Ready: return "Ready";
        case TaskRunState::Running: return "Running";
        case TaskRunState::Blocked: return "Blocked";
        case TaskRunState::Suspended: return "Suspended";
        case TaskRunState::Deleted: return "Deleted";
    }
    return "?";
}

// Writes into the caller's buffer, cut to size by snprintf. wait_kind decides how wait_object is
// to be read, so the kind is tested before the object is touched.
void describe_wait(const Tcb* task, char* text, size_t size) {
    switch (task->wait_kind) {
        case WaitKind::None: snprintf(text, size, "-"); break;
        case WaitKind::Delay: snprintf(text, size, "delay"); break;
        case WaitKind::Suspend: snprintf(text, size, "suspended"); break;
        case WaitKind::QueueSend:
        case WaitKind::QueueReceive:
        case WaitKind::Mutex: {
            char object[96];
            // An object text of up to 95 characters plus " (receive)" makes 105, which fits the
            // 160 bytes report_deadlock passes.
            describe_queue(task->wait_object, object, sizeof(object));
            snprintf(text, size, "%s (%s)", object, wait_kind_text(task->wait_kind));
            break;
        }
        case WaitKind::EventGroup: {
            char address[32];
            object_text(task->wait_object, address, sizeof(address));
            // The mask is padded to six hex digits: a wait for all of bits 0 and 2 ends in "all of
            // bits 0x000005".
            snprintf(text, size, "event group %s, %s of bits 0x%06x", address, task->event_wait_all ? "all" : "any",
                     static_cast<unsigned>(task->event_wait_bits));
            break;
        }
        case WaitKind::Notification:
            snprintf(text, size, "notification %lu", task->extension.notify_wait_index);
            break;
        case WaitKind::StreamSend:
        case WaitKind::StreamReceive: {
            char address[32];
            object_text(task->wait_object, address, sizeof(address));
            snprintf(text, size, "stream buffer %s (%s)", address, wait_kind_text(task->wait_kind));
            break;
        }
    }
}

} // namespace

const char* wait_kind_text(WaitKind kind) {
    switch (kind) {
        case WaitKind::None: return "nothing";
        case WaitKind::Delay: return "delay";
        case WaitKind::Suspend: return "suspended";
        case WaitKind::QueueSend: return "send";
        case WaitKind::QueueReceive: return "receive";
        case WaitKind::Mutex: return "take";
        case WaitKind::EventGroup: return "bits";
        case WaitKind::Notification: return "notification";
        case WaitKind::StreamSend: return "send";
        case WaitKind::StreamReceive: return "receive";
    }
    return "?";
}

// Does not return. The heading and the rows use the same field widths, so a change to one format
// string must be made in the other too.
void report_deadlock() {
    // The last log lines (and the trace) must reach a pipe or a file before the abort.
    stop_trace();
    fflush(stdout);
    fprintf(stderr, "Deadlock: every task is blocked with no deadline and no timer is active\n");
    fprintf(stderr, "%-16s %-12s %-9s %s\n", "Task", "Priority", "State", "Waits on");
    const auto& tasks = all_tasks();
    for (const Tcb* task = tasks.head; task != nullptr; task = IntrusiveList<Tcb, &Tcb::all_link>::next(task)) {
        // A deleted task stays listed until the idle task reclaims it, but it waits for nothing
        // and has no part in the deadlock.
        if (task->state == TaskRunState::Deleted) continue;
        char wait[160];
        describe_wait(task, wait, sizeof(wait));
        // Built as one string so that the column width covers both numbers. A task of base
        // priority 2 that inherited 5 shows "5 (base 2)", ten characters in a column of twelve.
        char priority[24];
        if (task->priority != task->base_priority) {
            snprintf(priority, sizeof(priority), "%lu (base %lu)", task->priority, task->base_priority);
        } else {
            snprintf(priority, sizeof(priority), "%lu", task->priority);
        }
        fprintf(stderr, "%-16s %-12s %-9s %s\n", task->name, priority, state_text(task), wait);
    }
    report_schedule_seed();
    // abort need not flush stdio streams, so a buffered stderr could lose the report without this.
    fflush(stderr);
    abort();
}

} // namespace host_rtos
