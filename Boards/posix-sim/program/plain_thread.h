// Threads of the board view that are not RTOS tasks (the console reader, the
// task-load sampler, the page's senders): POSIX threads, which may use the
// RTOS only through calls that do not block.
#pragma once

#include <pthread.h>

namespace board {

// Starts `body(argument)` on a new thread that may run on every CPU of the
// process (a thread made by a task would otherwise share the tasks' CPU).
// False when the thread cannot be made.
bool start_plain_thread(pthread_t* thread, void (*body)(void*), void* argument);

} // namespace board
