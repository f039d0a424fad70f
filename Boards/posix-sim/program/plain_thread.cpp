/*
 * Starts a pthread on a given body and argument, which travel in a heap record because the
 * creating call may return before the thread reads them.
 */
#include "plain_thread.h"

#if NIMBRA_BOARD_ON_HOST_RTOS
#include <host_rtos.h>
#endif

#include <new>

namespace board {

namespace {

struct Start {
    void (*body)(void*);
    void* argument;
};

void* run(void* parameter) {
    const Start start = *static_cast<Start*>(parameter);
    delete static_cast<Start*>(parameter);
#if NIMBRA_BOARD_ON_HOST_RTOS
    vHostRtosUnpinThread();
#endif
    start.body(start.argument);
    return nullptr;
}

} // namespace

bool start_plain_thread(pthread_t* thread, void (*body)(void*), void* argument) {
    auto* start = new (std::nothrow) Start {body, argument};
    if (start == nullptr) return false;
    if (pthread_create(thread, nullptr, run, start) != 0) {
        // The thread never ran, so the record it would have freed is freed here.
        delete start;
        return false;
    }
    return true;
}

} // namespace board
