// The deadlock report: when every task waits without a deadline, nothing can
// ever run again. Rather than hang, the process prints who waits on what and
// aborts.
#include "queue_object.h"
#include "schedule_explorer.h"
#include "scheduler.h"
#include "trace.h"

#include "event_groups.h"

#include <cstdio>
#include <cstdlib>

namespace host_rtos {

namespace {

// Fills the State column of the table. The return after the switch catches a value that has no
// case, so the caller gets a printable string whatever the record holds.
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

// The text describes the wait recorded in the task, whether or not it is still going on; callers
// check the state first where that matters. A kind without a case would leave the buffer as it
// was.
void describe_wait(const Tcb* task, char* text, size_t size) {
    switch (task->wait_kind) {
        case WaitKind::None: snprintf(text, size, "-"); break;
        case WaitKind::Delay: snprintf(text, size, "delay"); break;
        case WaitKind::Suspend: snprintf(text, size, "suspended"); break;
        case WaitKind::QueueSend:
        case WaitKind::QueueReceive:
        case WaitKind::Mutex: {
            char object[96];
            describe_queue(task->wait_object, object, sizeof(object));
            snprintf(text, size, "%s (%s)", object, wait_kind_text(task->wait_kind));
            break;
        }
        case WaitKind::EventGroup: {
            char address[32];
            object_text(task->wait_object, address, sizeof(address));
            snprintf(text, size, "event group %s, %s of bits 0x%06x", address, task->event_wait_all ? "all" : "any",
                     static_cast<unsigned>(task->event_wait_bits));
            break;
        }
        case WaitKind::Notification:
            // No object to name here: a notification wait is identified by its index within the
            // task's own record.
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

// Queue and stream waits share the words "send" and "receive"; describe_wait puts the object in
// front, which tells them apart.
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

namespace {

void print_task_table() {
    fprintf(stderr, "%-16s %-12s %-9s %s\n", "Task", "Priority", "State", "Waits on");
    const auto& tasks = all_tasks();
    for (const Tcb* task = tasks.head; task != nullptr; task = IntrusiveList<Tcb, &Tcb::all_link>::next(task)) {
        if (task->state == TaskRunState::Deleted) continue;
        char wait[160] = "-";
        // A ready task's last wait is over (its record still names it until it runs).
        if (task->state == TaskRunState::Blocked || task->state == TaskRunState::Suspended) {
            describe_wait(task, wait, sizeof(wait));
        }
        // Both numbers are shown only when they differ, as when a mutex holder has inherited: "7
        // (base 3)" against a plain "3".
        char priority[24];
        if (task->priority != task->base_priority) {
            snprintf(priority, sizeof(priority), "%lu (base %lu)", task->priority, task->base_priority);
        } else {
            snprintf(priority, sizeof(priority), "%lu", task->priority);
        }
        fprintf(stderr, "%-16s %-12s %-9s %s\n", task->name, priority, state_text(task), wait);
    }
}

// Before the report: the last log lines (and the trace) must reach a pipe or a file.
void begin_report() {
    stop_trace();
    fflush(stdout);
}

// Shared tail of the reports, run after begin_report and the report's own headline. The attribute
// tells the compiler that nothing after a call is reached. stderr is flushed last because abort
// need not do it.
[[noreturn]] void end_report() {
    print_task_table();
    report_schedule_seed();
    fflush(stderr);
    abort();
}

// The pointer must really be a mutex's QueueDefinition, as the cast checks nothing. NULL means
// that no task holds it, which ends a chain.
const Tcb* holder_of(const void* mutex) { return static_cast<const QueueDefinition*>(mutex)->holder; }

} // namespace

void report_deadlock() {
    begin_report();
    fprintf(stderr, "Deadlock: every task is blocked with no deadline and no timer is active\n");
    end_report();
}

// Returns when no circle through me is found, else aborts. The caller must already have stored
// mutex in me's wait_object, since the printing below starts there. Example: A holds M1 and waits
// for M2, B holds M2 and now wants M1. From M1 the chain goes to A, then over M2 to B, which is
// me. If me holds mutex itself, the circle has one member.
void check_mutex_circle(const Tcb* me, const void* mutex) {
    // Down the chain of holders, each waiting with no deadline for a mutex held by the next.
    const Tcb* holder = holder_of(mutex);
    // The step limit ends the walk when the chain runs into a circle that does not include me,
    // which would otherwise go round for ever. A circle through me has at most task_count() - 1
    // other holders, so the limit does not cut it short.
    for (UBaseType_t steps = 0; holder != nullptr && holder != me && steps < task_count(); steps++) {
        // A holder that is not blocked on a mutex may still come to give its own back, so this is
        // no proven deadlock. The test also ensures that wait_object is a mutex before holder_of
        // casts it.
        if (holder->state != TaskRunState::Blocked || holder->wait_kind != WaitKind::Mutex) return;
        // A wait with a deadline ends by itself and can break the circle.
        if (holder->wake_time != portMAX_DELAY) return;
        holder = holder_of(holder->wait_object);
    }
    if (holder != me) return;
    begin_report();
    fprintf(stderr, "Deadlock: tasks wait with no deadline for mutexes held in a circle:");
    const Tcb* task = me;
    // Goes round the same chain again, now printing. It needs no step limit or NULL test because
    // the walk above has shown that it leads back to me.
    do {
        char object[96];
        describe_queue(task->wait_object, object, sizeof(object));
        fprintf(stderr, " %s waits for %s;", task->name, object);
        task = holder_of(task->wait_object);
    } while (task != me);
    fprintf(stderr, "\n");
    end_report();
}

// The limit is only printed here; comparing it with ticks is up to the caller. Does not return.
void report_long_wait(const Tcb* task, TickType_t ticks, TickType_t limit) {
    begin_report();
    char wait[160];
    describe_wait(task, wait, sizeof(wait));
    // A ready task lacks only the processor, so its recorded wait is left out of the message. The
    // casts to unsigned long long make %llu right whatever the width of TickType_t.
    if (task->state == TaskRunState::Ready) {
        fprintf(stderr, "Starvation: task \"%s\" (priority %lu) has been ready for %llu ticks without running (limit %llu)\n",
                task->name, task->priority, static_cast<unsigned long long>(ticks),
                static_cast<unsigned long long>(limit));
    } else {
        fprintf(stderr, "Starvation: task \"%s\" (priority %lu) has waited %llu ticks on %s (limit %llu)\n", task->name,
                task->priority, static_cast<unsigned long long>(ticks), wait, static_cast<unsigned long long>(limit));
    }
    end_report();
}

} // namespace host_rtos
