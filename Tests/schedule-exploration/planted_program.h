// The frame of the planted-fault programs: each starts its tasks, the tasks
// report when they are done, and a task "check" then gives the verdict. A
// program passes its ordinary run (no schedule seed) and fails under the seeds
// that land a tick or an interrupt in its race window: with exit status 1 and
// a line saying what went wrong, or in the deadlock report.
#pragma once

#include <FreeRTOS.h>
#include <task.h>

namespace planted {

// Starts the scheduler on the virtual clock: create_tasks makes the program's
// tasks, which call worker_done() as they finish; once `workers` have, verdict
// says whether the run was right. Returns the process's exit status.
int run(void (*create_tasks)(), int workers, bool (*verdict)());

// Called by a task of the program when it has done its work; the task then ends.
void worker_done();

} // namespace planted
