// One core, like the device: only one task runs at a time, so every task
// thread is kept on one CPU and a hand-over never crosses CPUs. The CPU is
// the one vTaskStartScheduler runs on, or the one HOST_RTOS_CPU names;
// HOST_RTOS_CPU=off leaves the threads free. Threads that are not tasks are
// never pinned.
#pragma once

#include <pthread.h>

namespace host_rtos {

// All of these are called with the scheduler lock held.

// Chooses the CPU when the scheduler starts (the caller's thread is not pinned).
void choose_task_cpu();
// Pins a task thread made before the choice.
void pin_task_thread(pthread_t thread);
// Sets the CPU of a task thread about to be made (nothing before the choice).
void set_task_cpu(pthread_attr_t* attributes);
// The calling thread gets back the CPUs the process had (a forked child's
// one thread, a thread made by a task).
void unpin_this_thread();

} // namespace host_rtos
