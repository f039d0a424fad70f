// The scheduler trace, written as it happens: one JSON object per event in
// the "traceEvents" array. Each task is a thread of the trace (named after
// the task) with a slice for every time it runs; blocking, waking, creation
// and deletion are instant events on the task's track, task switches with
// their reason are instant events on the track "scheduler", and timer
// callbacks are slices on the timer service task's track. Times are
// microseconds of the tick clock, so a virtual clock's jumps show as such.
#include "trace.h"

#include "environment_setting.h"
#include "clock.h"
#include "host_rtos.h"
#include "queue_object.h"
#include "schedule_explorer.h"
#include "scheduler_state.h"
#include "trace_file.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>
#include <unordered_map>

namespace host_rtos {

std::atomic<bool> trace_enabled {false};

namespace {

bool is_first_event = true;
int process_id = 0;
int next_track = 1;
std::unordered_map<const Tcb*, int>* tracks = nullptr;

// Text for a JSON string: quotes, backslashes and control characters escaped.
void write_string(const char* text) {
    trace_file_put('"');
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; c++) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            trace_file_put('\\');
            trace_file_put(byte);
        } else if (byte < 0x20) {
            trace_file_printf("\\u%04x", byte);
        } else {
            trace_file_put(byte);
        }
    }
    trace_file_put('"');
}

void begin_event(const char* name, char phase, int track) {
    trace_file_put(is_first_event ? "\n" : ",\n");
    is_first_event = false;
    trace_file_put("{\"name\":");
    write_string(name);
    trace_file_printf(",\"ph\":\"%c\",\"pid\":%d,\"tid\":%d,\"ts\":%.3f", phase, process_id, track,
                      static_cast<double>(clock_now_ns()) / 1000.0);
    if (phase == 'i') trace_file_put(",\"s\":\"t\"");
}

void end_event() {
    trace_file_put('}');
    trace_file_end_event();
}

void name_track(int track, const char* name) {
    trace_file_put(is_first_event ? "\n" : ",\n");
    is_first_event = false;
    trace_file_printf("{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":%d,\"tid\":%d,\"args\":{\"name\":",
                      process_id, track);
    write_string(name);
    trace_file_put("}}");
    trace_file_end_event();
}

int track_of(const Tcb* task) {
    auto found = tracks->find(task);
    if (found != tracks->end()) return found->second;
    const int track = next_track++;
    tracks->emplace(task, track);
    name_track(track, task->name);
    return track;
}

// The event's arguments: pairs of key and text, up to a null key.
void string_args(std::initializer_list<const char*> pairs) {
    trace_file_put(",\"args\":{");
    bool is_key = true;
    bool is_first = true;
    for (const char* text : pairs) {
        if (is_key && !is_first) trace_file_put(',');
        write_string(text);
        if (is_key) trace_file_put(':');
        is_key = !is_key;
        is_first = false;
    }
    trace_file_put('}');
}

void describe_object(WaitKind kind, const void* object, char* text, size_t size) {
    switch (kind) {
        case WaitKind::QueueSend:
        case WaitKind::QueueReceive:
        case WaitKind::Mutex: describe_queue(object, text, size); return;
        case WaitKind::EventGroup: {
            char address[32];
            object_text(object, address, sizeof(address));
            snprintf(text, size, "event group %s", address);
            return;
        }
        case WaitKind::Notification: snprintf(text, size, "notification"); return;
        case WaitKind::StreamSend:
        case WaitKind::StreamReceive: {
            char address[32];
            object_text(object, address, sizeof(address));
            snprintf(text, size, "stream buffer %s", address);
            return;
        }
        case WaitKind::Delay: snprintf(text, size, "delay"); return;
        case WaitKind::Suspend: snprintf(text, size, "suspension"); return;
        case WaitKind::None: snprintf(text, size, "-"); return;
    }
    object_text(object, text, size);
}

const char* switch_reason(const Tcb* from, const Tcb* to) {
    if (from == nullptr) return "start";
    switch (from->state) {
        case TaskRunState::Blocked: return "blocked";
        case TaskRunState::Suspended: return "suspended";
        case TaskRunState::Deleted: return "deleted";
        default: break;
    }
    if (from == idle_task()) return "readied";
    return to->priority > from->priority ? "preempted" : "yield";
}

const char* wake_reason_text(WakeReason reason) {
    switch (reason) {
        case WakeReason::Event: return "event";
        case WakeReason::Timeout: return "timeout";
        case WakeReason::ObjectDeleted: return "object deleted";
        case WakeReason::None: return "resumed";
    }
    return "?";
}

void stop_at_exit() {
    scheduler_mutex.lock();
    stop_trace();
    unlock();
}

} // namespace

void trace_switch(const Tcb* from, const Tcb* to) {
    const char* reason = switch_reason(from, to);
    if (from != nullptr) {
        begin_event(from->name, 'E', track_of(from));
        end_event();
    }
    begin_event("switch", 'i', 0);
    string_args({"from", from != nullptr ? from->name : "-", "to", to->name, "reason", reason});
    end_event();
    begin_event(to->name, 'B', track_of(to));
    string_args({"reason", reason});
    end_event();
}

void trace_task_created(const Tcb* task) {
    tracks->erase(task);  // a record may reuse the memory of a reclaimed one
    begin_event("create", 'i', track_of(task));
    char priority[24];
    snprintf(priority, sizeof(priority), "%lu", task->priority);
    string_args({"priority", priority});
    end_event();
}

void trace_task_deleted(const Tcb* task) {
    begin_event("delete", 'i', track_of(task));
    end_event();
}

void trace_block(const Tcb* task, WaitKind kind, const void* object) {
    char what[128];
    describe_object(kind, object, what, sizeof(what));
    begin_event("block", 'i', track_of(task));
    string_args({"on", what, "wait", wait_kind_text(kind)});
    end_event();
}

void trace_wake(const Tcb* task, WakeReason reason, bool from_outside) {
    begin_event("wake", 'i', track_of(task));
    string_args({"reason", wake_reason_text(reason), "by", from_outside ? "outside thread" : "task"});
    end_event();
}

void trace_timer_callback(const char* timer_name, bool is_begin) {
    const Tcb* service = self();
    if (service == nullptr) return;
    char name[96];
    snprintf(name, sizeof(name), "timer %s", timer_name != nullptr ? timer_name : "(unnamed)");
    begin_event(name, is_begin ? 'B' : 'E', track_of(service));
    end_event();
}

void trace_interrupt(const char* name, bool is_begin) {
    char text[96];
    snprintf(text, sizeof(text), "interrupt %s", name != nullptr ? name : "(unnamed)");
    // On the track of the interrupted task (the idle task when the system was idle).
    const Tcb* interrupted = current_task();
    begin_event(text, is_begin ? 'B' : 'E', interrupted != nullptr ? track_of(interrupted) : 0);
    end_event();
}

void trace_scheduler_ended(const Tcb* running) {
    if (running != nullptr) {
        begin_event(running->name, 'E', track_of(running));
        end_event();
    }
    begin_event("scheduler ended", 'i', 0);
    end_event();
}

bool start_trace(const char* path) {
    if (trace_file_is_open()) stop_trace();
    if (!trace_file_open(path)) return false;
    static bool is_exit_registered = false;
    if (!is_exit_registered) {
        atexit(stop_at_exit);
        is_exit_registered = true;
    }
    if (tracks == nullptr) tracks = new std::unordered_map<const Tcb*, int>();
    tracks->clear();
    next_track = 1;
    is_first_event = true;
    // A replayed schedule writes the same file: no process number then.
    process_id = exploring() ? 1 : static_cast<int>(getpid());
    // The JSON array format: a file cut short lacks only the closing bracket.
    trace_file_put('[');
    trace_file_end_event();
    name_track(0, "scheduler");
    for (const Tcb* task = all_tasks().head; task != nullptr; task = IntrusiveList<Tcb, &Tcb::all_link>::next(task)) {
        if (task->state != TaskRunState::Deleted) track_of(task);
    }
    if (current_task() != nullptr) {
        begin_event(current_task()->name, 'B', track_of(current_task()));
        string_args({"reason", "trace started"});
        end_event();
    }
    trace_enabled.store(true, std::memory_order_relaxed);
    return true;
}

void stop_trace() {
    if (!trace_file_is_open()) return;
    trace_enabled.store(false, std::memory_order_relaxed);
    if (current_task() != nullptr) {
        begin_event(current_task()->name, 'E', track_of(current_task()));
        end_event();
    }
    trace_file_close("\n]\n");
}

void flush_trace() { trace_file_flush(); }

void forget_trace_in_child() {
    trace_enabled.store(false, std::memory_order_relaxed);
    trace_file_forget();
}

void start_trace_from_environment() {
    const char* path = environment_setting("HOST_RTOS_TRACE");
    if (path == nullptr) return;
    if (!trace_file_is_open() && !start_trace(path)) {
        refuse_environment_setting("HOST_RTOS_TRACE", path, "the path of a file that can be written");
    }
    // Programs this one starts (a test's child processes) would write over the same file.
    unsetenv("HOST_RTOS_TRACE");
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" void vHostRtosStartTrace(const char* pcPath) {
    configASSERT(pcPath != nullptr);
    lock();
    if (!start_trace(pcPath)) fprintf(stderr, "host RTOS: cannot write the trace to %s\n", pcPath);
    unlock();
}

extern "C" void vHostRtosStopTrace(void) {
    lock();
    stop_trace();
    unlock();
}
