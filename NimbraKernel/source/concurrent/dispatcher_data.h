// Layout of a dispatcher, shared by its unit and white-box tests that need
// to hold its lock.
#pragma once

#include "nimbra/concurrent/dispatcher.h"
#include "nimbra/concurrent/mutex.h"

#include <event_groups.h>

#include <atomic>
#include <queue>

struct QueuedItem {
    DispatcherFunction function;
    void* context;
};

struct DispatcherData {
    // Guards queue.
    Mutex mutex;
    std::queue<QueuedItem> queue;
    // WAIT_FLAG is set here when work is queued.
    EventGroupHandle_t eventGroup;
    // Set once the dispatcher is being freed: release on write, acquire on read.
    std::atomic<bool> shutdown;
};
