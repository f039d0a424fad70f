#include "stop_request.h"

#include <atomic>
#include <csignal>

namespace board {

namespace {

// The handler may run on any thread of the process; a lock-free atomic is
// safe to set from a handler and to read from the main task.
std::atomic<bool> stop_requested {false};
static_assert(std::atomic<bool>::is_always_lock_free);

void request_stop_by_signal(int /*signal*/) {
    stop_requested.store(true, std::memory_order_relaxed);
}

} // namespace

bool install_stop_request_handler() {
    struct sigaction action {};
    action.sa_handler = request_stop_by_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

void request_stop() {
    stop_requested.store(true, std::memory_order_relaxed);
}

bool is_stop_requested() {
    return stop_requested.load(std::memory_order_relaxed);
}

} // namespace board
