#include "nimbra/device_listener.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/log.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "try_append.h"
#include "nimbra/check.h"

namespace {

const char* TAG = "device_listener";

struct DeviceEventListener {
    DeviceEventCallback callback;
    // Handed back unchanged; never read or freed here.
    void* context;
};

// The listener list in the order listeners were added. A static object, so the
// lock is created during static initialisation, before the scheduler starts.
struct DeviceListenerLedger {
    DeviceListenerLedger() { mutex_construct(&mutex); }
    ~DeviceListenerLedger() { mutex_destruct(&mutex); }
    DeviceListenerLedger(const DeviceListenerLedger&) = delete;
    DeviceListenerLedger& operator=(const DeviceListenerLedger&) = delete;

    void lock() { mutex_lock(&mutex); }
    void unlock() { mutex_unlock(&mutex); }

    std::vector<DeviceEventListener> listeners;
    Mutex mutex;
};

DeviceListenerLedger ledger;


} // namespace

extern "C" void device_listener_add(DeviceEventCallback callback, void* context) {
    bool is_added = false;
    {
        std::lock_guard<DeviceListenerLedger> guard(ledger);
        is_added = nimbra::try_append(ledger.listeners, DeviceEventListener {callback, context});
    }
    // There is no status to report a full heap with: the process ends cleanly.
    check(is_added);
}

extern "C" void device_listener_remove(DeviceEventCallback callback) {
    std::lock_guard<DeviceListenerLedger> guard(ledger);
    auto& listeners = ledger.listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->callback == callback) {
            listeners.erase(it);
            return;
        }
    }
}

extern "C" void device_listener_notify(struct Device* device, DeviceEvent event) {
    DeviceEventListener* snapshot = nullptr;
    size_t count = 0;
    {
        std::lock_guard<DeviceListenerLedger> guard(ledger);
        count = ledger.listeners.size();
        if (count == 0) return;
        snapshot = new (std::nothrow) DeviceEventListener[count];
        if (snapshot != nullptr) {
            std::copy(ledger.listeners.begin(), ledger.listeners.end(), snapshot);
        }
    }
    if (snapshot == nullptr) {
        // The event cannot be delivered; say so rather than drop it silently.
        log_generic(LOG_LEVEL_ERROR, TAG, "Out of memory: event %d not delivered to %zu listeners",
                    static_cast<int>(event), count);
        return;
    }

    // Called from the copy with the lock released: a listener may add or
    // remove listeners, or start and stop devices (which notifies again).
    for (size_t index = 0; index < count; index++) {
        snapshot[index].callback(device, event, snapshot[index].context);
    }
    delete[] snapshot;
}
