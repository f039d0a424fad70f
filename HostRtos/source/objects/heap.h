// Lock of the RTOS heap, taken around fork() with the scheduler lock so that
// a child process finds the heap consistent.
#pragma once

namespace host_rtos {

void heap_lock();
void heap_unlock();

} // namespace host_rtos
