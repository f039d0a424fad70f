// The trace file: events gather in a buffer and are written out whole, when
// the buffer fills, by a flusher thread at least every FLUSH_INTERVAL_MS,
// and from the handler of a fatal signal.
//
// A write that a kill interrupts may stop at a page boundary of the file, so
// no write crosses one and no event spans two pages: an event that would is
// moved to the next page, the gap filled with spaces (JSON whitespace).
#include "trace_file.h"

#include "cpu_pinning.h"
#include "scheduler_state.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace host_rtos {

namespace {

constexpr size_t PAGE_BYTES = 4096;
constexpr size_t BUFFER_BYTES = 256 * 1024;
// Room kept for the next event and its move to a new page; events are far
// shorter (task and object names are short).
constexpr size_t EVENT_ROOM = 2 * PAGE_BYTES;
constexpr long FLUSH_INTERVAL_MS = 100;
constexpr int FATAL_SIGNALS[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t FATAL_SIGNAL_COUNT = sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]);

// Read by the signal handler, which may interrupt any thread.
std::atomic<int> file_fd {-1};
std::atomic<size_t> whole_bytes {0};  // whole events at the start of the buffer
std::atomic<bool> is_writing {false};  // the buffer is being written out and moved

char buffer[BUFFER_BYTES];
size_t used_bytes = 0;    // with the event being written
uint64_t file_bytes = 0;  // in the file so far
uint64_t generation = 0;  // of the open file, for its flusher
bool has_failed = false;
struct sigaction previous_actions[FATAL_SIGNAL_COUNT];
bool are_handlers_installed = false;

// Appends at the file's end, one page of the file at most per write.
bool write_out(int fd, const char* data, size_t size) {
    while (size > 0) {
        const size_t page_room = PAGE_BYTES - static_cast<size_t>(file_bytes % PAGE_BYTES);
        const ssize_t written = write(fd, data, size < page_room ? size : page_room);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        file_bytes += static_cast<uint64_t>(written);
    }
    return true;
}

void write_whole_events() {
    const int fd = file_fd.load();
    const size_t whole = whole_bytes.load();
    if (fd < 0 || whole == 0) return;
    is_writing.store(true);
    if (!write_out(fd, buffer, whole) && !has_failed) {
        has_failed = true;
        fprintf(stderr, "host RTOS: writing the trace failed: %s\n", strerror(errno));
    }
    memmove(buffer, buffer + whole, used_bytes - whole);
    used_bytes -= whole;
    whole_bytes.store(0);
    is_writing.store(false);
}

// A fatal signal: what is whole reaches the file, then the signal takes its
// previous course. A fault comes again when the faulting instruction runs
// again (with its own address); a sent signal (abort's) is raised again, and
// delivered once this returns.
void on_fatal_signal(int signal, siginfo_t* info, void*) {
    const int fd = file_fd.exchange(-1);
    if (fd >= 0 && !is_writing.load()) write_out(fd, buffer, whole_bytes.load());
    for (size_t i = 0; i < FATAL_SIGNAL_COUNT; i++) {
        if (FATAL_SIGNALS[i] == signal) sigaction(signal, &previous_actions[i], nullptr);
    }
    const bool is_fault = signal != SIGABRT && info != nullptr && info->si_code > 0;
    if (!is_fault) raise(signal);
}

void install_signal_handlers() {
    if (are_handlers_installed) return;
    are_handlers_installed = true;
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < FATAL_SIGNAL_COUNT; i++) sigaction(FATAL_SIGNALS[i], &action, &previous_actions[i]);
}

void* flusher_main(void* argument) {
    const auto mine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(argument));
    // The raw lock: the flusher's turns are no RTOS calls. Made by a task, it
    // would share the tasks' CPU.
    scheduler_mutex.lock();
    unpin_this_thread();
    scheduler_mutex.unlock();
    for (;;) {
        const timespec pause {0, FLUSH_INTERVAL_MS * 1000000L};
        nanosleep(&pause, nullptr);
        scheduler_mutex.lock();
        const bool is_current = generation == mine && file_fd.load() >= 0;
        if (is_current) write_whole_events();
        scheduler_mutex.unlock();
        if (!is_current) return nullptr;
    }
}

void start_flusher() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, flusher_main,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(generation))) != 0) {
        fprintf(stderr, "host RTOS: no thread to write the trace out; it is written when its buffer fills\n");
    }
    pthread_attr_destroy(&attributes);
}

void reset_buffer() {
    used_bytes = 0;
    whole_bytes.store(0);
    file_bytes = 0;
}

} // namespace

bool trace_file_open(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    reset_buffer();
    has_failed = false;
    generation++;
    file_fd.store(fd);
    install_signal_handlers();
    start_flusher();
    return true;
}

bool trace_file_is_open() { return file_fd.load(std::memory_order_relaxed) >= 0; }

void trace_file_put(const char* text, size_t size) {
    if (!trace_file_is_open()) return;
    // Never more than the room kept (an event is far shorter).
    if (size > BUFFER_BYTES - used_bytes) size = BUFFER_BYTES - used_bytes;
    memcpy(buffer + used_bytes, text, size);
    used_bytes += size;
}

void trace_file_put(const char* text) { trace_file_put(text, strlen(text)); }

void trace_file_put(char c) { trace_file_put(&c, 1); }

void trace_file_printf(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (length <= 0) return;
    const auto size = static_cast<size_t>(length);
    trace_file_put(text, size < sizeof(text) ? size : sizeof(text) - 1);
}

void trace_file_end_event() {
    if (!trace_file_is_open()) return;
    const size_t whole = whole_bytes.load();
    const size_t size = used_bytes - whole;
    const auto offset = static_cast<size_t>((file_bytes + whole) % PAGE_BYTES);
    if (offset + size > PAGE_BYTES && size <= PAGE_BYTES) {
        const size_t gap = PAGE_BYTES - offset;
        memmove(buffer + whole + gap, buffer + whole, size);
        memset(buffer + whole, ' ', gap);
        used_bytes += gap;
    }
    whole_bytes.store(used_bytes);
    if (BUFFER_BYTES - used_bytes < EVENT_ROOM) write_whole_events();
}

void trace_file_flush() { write_whole_events(); }

void trace_file_close(const char* tail) {
    if (!trace_file_is_open()) return;
    trace_file_put(tail);
    trace_file_end_event();
    write_whole_events();
    generation++;
    close(file_fd.exchange(-1));
    reset_buffer();
}

void trace_file_forget() {
    generation++;
    const int fd = file_fd.exchange(-1);
    if (fd >= 0) close(fd);
    reset_buffer();
}

} // namespace host_rtos
