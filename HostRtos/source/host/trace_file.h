// The trace file, written so that it loads however the program ends: it
// holds whole events only, what is traced reaches it within a bounded time,
// and a fatal signal (an assertion's abort, a crash) writes out what is
// buffered first. Only the closing bracket can then be missing, which the
// trace-event array format allows. Called with the scheduler lock held,
// which guards the buffer.
#pragma once

#include <cstddef>

namespace host_rtos {

// Creates (replaces) the file; false when it cannot be written.
bool trace_file_open(const char* path);
bool trace_file_is_open();
// Appends part of the event being written.
void trace_file_put(const char* text, size_t size);
void trace_file_put(const char* text);
void trace_file_put(char c);
void trace_file_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The event written since the last call is whole: it may reach the file.
void trace_file_end_event();
// Writes out every whole event.
void trace_file_flush();
// Writes out everything, then tail, and closes the file.
void trace_file_close(const char* tail);
// In a forked child: the file and the buffer are the parent's; drop both.
void trace_file_forget();

} // namespace host_rtos
