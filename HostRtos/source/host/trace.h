// The scheduler trace: what the scheduler does, as Chrome trace-event JSON
// (opens in Perfetto or chrome://tracing). Off unless started; every call
// site tests tracing() first, one relaxed load, so that an untraced program
// pays nothing more. The trace functions are called with the scheduler lock
// held, which also guards the trace file.
#pragma once

#include "scheduler.h"

#include <atomic>

namespace host_rtos {

extern std::atomic<bool> trace_enabled;

inline bool tracing() { return trace_enabled.load(std::memory_order_relaxed); }

void trace_switch(const Tcb* from, const Tcb* to);
void trace_task_created(const Tcb* task);
void trace_task_deleted(const Tcb* task);
void trace_block(const Tcb* task, WaitKind kind, const void* object);
// from_outside: readied by a thread that is not a task (an interrupt source).
void trace_wake(const Tcb* task, WakeReason reason, bool from_outside);
void trace_timer_callback(const char* timer_name, bool is_begin);
// A simulated interrupt's handler begins or ends.
void trace_interrupt(const char* name, bool is_begin);
// The scheduler ends: the running task's slice ends with it.
void trace_scheduler_ended(const Tcb* running);

// Starts the trace when HOST_RTOS_TRACE names a file (at the scheduler's start).
void start_trace_from_environment();
bool start_trace(const char* path);
void stop_trace();
// Writes out what is buffered, before a fork or an abort.
void flush_trace();
// In a forked child: the trace belongs to the parent; stop without writing.
void forget_trace_in_child();

} // namespace host_rtos
