// The starvation watch: the host RTOS switches tasks only inside RTOS calls,
// so a task that computes for long without one keeps a higher-priority task
// that became ready meanwhile from running. A watcher thread notices it and
// logs one warning per stretch, naming both tasks.
#pragma once

namespace host_rtos {

// Starts the watcher thread (at the scheduler's start, lock held) unless the
// watch is switched off.
void start_starvation_watch();
// Wakes the watcher, parked while the idle task ran (lock held).
void resume_starvation_watch();

} // namespace host_rtos
