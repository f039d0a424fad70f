// Each task's share of the processor, estimated by sampling. The RTOS keeps
// no run-time counters, so a plain thread (not a task) looks at the task
// table SAMPLES_PER_SECOND times a second and counts which task is running;
// a task's share is the fraction of the last second's samples in which it
// ran. As on a device, the idle task holds the time in which nothing runs.
#pragma once

#include <FreeRTOS.h>
#include <task.h>

#include <cstdint>

namespace board {

// Starts the sampling thread; false when it cannot be made. Call once.
bool task_load_start();

// Stops and joins the sampling thread; nothing when it does not run.
void task_load_stop();

// The task's share of the last full second in thousandths; 0 for a task
// that did not run or before the first second.
uint32_t task_load_permille(TaskHandle_t task);

} // namespace board
