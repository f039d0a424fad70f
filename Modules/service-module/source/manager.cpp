#include "nimbra/service/service_manager.h"

#include <nimbra/concurrent/mutex.h>
#include <nimbra/log.h>
#include <nimbra/system_event.h>

#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nimbra/check.h>

namespace {

const char* TAG = "service_registration";

// Lets the registries look ids up as they come, without a std::string copy
// that would allocate (and could throw) on every lookup.
struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view> {}(id); }
};

template <typename Value>
using IdMap = std::unordered_map<std::string, Value, IdHash, std::equal_to<>>;

// Inserts unless present; false when out of memory. `is_new` tells which.
template <typename Value>
bool try_insert(IdMap<Value>& map, const char* id, Value value, bool& is_new) noexcept {
#if defined(__cpp_exceptions)
    try {
        is_new = map.try_emplace(id, value).second;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
#else
    // Without C++ exceptions (the device build) a failed allocation in the map
    // ends the program in the C++ library; it cannot come back as a status.
    is_new = map.try_emplace(id, value).second;
    return true;
#endif
}

template <typename Value>
void erase_id(IdMap<Value>& map, const char* id) {
    const auto found = map.find(id);
    if (found != map.end()) map.erase(found);
}

// Registered manifests by id. The key is the manager's own copy of the id.
struct ManifestLedger {
    ManifestLedger() { mutex_construct(&mutex); }
    ~ManifestLedger() { mutex_destruct(&mutex); }
    ManifestLedger(const ManifestLedger&) = delete;
    ManifestLedger& operator=(const ManifestLedger&) = delete;

    IdMap<const ServiceManifest*> manifests;
    Mutex mutex;
};

// Instances of running services by id; the manager owns them.
struct InstanceLedger {
    InstanceLedger() { mutex_construct(&mutex); }
    ~InstanceLedger() { mutex_destruct(&mutex); }
    InstanceLedger(const InstanceLedger&) = delete;
    InstanceLedger& operator=(const InstanceLedger&) = delete;

    IdMap<ServiceInstance*> instances;
    Mutex mutex;
};

// Created on first use (thread-safe one-time initialisation), destroyed at exit.
ManifestLedger& get_manifest_ledger() {
    static ManifestLedger ledger;
    return ledger;
}

InstanceLedger& get_instance_ledger() {
    static InstanceLedger ledger;
    return ledger;
}

// The instance registry, for an operation about to lock it. create_service
// runs under that lock, which is not re-entrant: a manager call from the hook
// would wait for ever, so it ends the process through a fatal check instead.
InstanceLedger& get_instance_ledger_to_lock() {
    InstanceLedger& ledger = get_instance_ledger();
    const TaskHandle_t holder = xSemaphoreGetMutexHolder(ledger.mutex.handle);
    const bool called_from_create_service = holder != nullptr && holder == xTaskGetCurrentTaskHandle();
    check(!called_from_create_service);
    return ledger;
}

// The payload of both service events: the address of a variable holding the
// id pointer as the manager received it.
void emit_service_event(KernelEventType type, const char* id) {
    const char* payload = id;
    (void)system_event_emit(type, &payload, sizeof(payload));
}

// Unregisters, destructs and frees an instance whose state is stopped.
void discard_instance(const char* id, ServiceInstance* instance) {
    InstanceLedger& ledger = get_instance_ledger();
    {
        nimbra::MutexGuard guard(ledger.mutex);
        erase_id(ledger.instances, id);
    }
    (void)service_instance_destruct(instance);
    delete instance;
}

} // namespace

extern "C" error_t service_manager_add(const ServiceManifest* manifest, bool auto_start) {
    check(manifest != nullptr && manifest->id != nullptr);
    const char* id = manifest->id;
    ManifestLedger& ledger = get_manifest_ledger();
    bool is_new = false;
    {
        nimbra::MutexGuard guard(ledger.mutex);
        if (!try_insert(ledger.manifests, id, manifest, is_new)) return ERROR_OUT_OF_MEMORY;
    }
    if (!is_new) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Manifest with id '%s' is already registered", id);
        return ERROR_INVALID_ARGUMENT;
    }
    log_generic(LOG_LEVEL_INFO, TAG, "add %s", id);
    return auto_start ? service_manager_start(id) : ERROR_NONE;
}

extern "C" error_t service_manager_remove(const char* id) {
    check(id != nullptr);
    if (service_manager_get_state(id) != SERVICE_STATE_STOPPED) {
        return ERROR_INVALID_STATE;
    }
    ManifestLedger& ledger = get_manifest_ledger();
    {
        nimbra::MutexGuard guard(ledger.mutex);
        const auto found = ledger.manifests.find(id);
        if (found == ledger.manifests.end()) return ERROR_NOT_FOUND;
        ledger.manifests.erase(found);
    }
    log_generic(LOG_LEVEL_INFO, TAG, "remove %s", id);
    return ERROR_NONE;
}

extern "C" error_t service_manager_start(const char* id) {
    const ServiceManifest* manifest = service_manager_find_manifest(id);
    if (manifest == nullptr) {
        return ERROR_NOT_FOUND;
    }

    ServiceInstance* instance = nullptr;
    {
        InstanceLedger& ledger = get_instance_ledger_to_lock();
        nimbra::MutexGuard guard(ledger.mutex);
        if (ledger.instances.contains(id)) {
            return ERROR_INVALID_STATE;
        }
        instance = new (std::nothrow) ServiceInstance {};
        if (instance == nullptr) {
            return ERROR_OUT_OF_MEMORY;
        }
        // create_service runs here, under the registry lock.
        const error_t status = service_instance_construct(instance, manifest);
        if (status != ERROR_NONE) {
            delete instance;
            return status;
        }
        bool is_new = false;
        if (!try_insert(ledger.instances, id, instance, is_new)) {
            (void)service_instance_destruct(instance);
            delete instance;
            return ERROR_OUT_OF_MEMORY;
        }
    }

    service_instance_set_state(instance, SERVICE_STATE_STARTING);
    log_generic(LOG_LEVEL_INFO, TAG, "start %s", id);
    const error_t start_result =
        manifest->on_start != nullptr ? manifest->on_start(instance, instance->data) : ERROR_NONE;
    if (start_result != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Failed to start %s: %s", id, error_to_string(start_result));
        service_instance_set_state(instance, SERVICE_STATE_STOPPED);
        discard_instance(id, instance);
        return ERROR_RESOURCE;
    }
    service_instance_set_state(instance, SERVICE_STATE_STARTED);
    emit_service_event(KERNEL_EVENT_SERVICE_STARTED, id);
    return ERROR_NONE;
}

extern "C" error_t service_manager_stop(const char* id) {
    ServiceInstance* instance = service_manager_find_instance(id);
    if (instance == nullptr) {
        return ERROR_NOT_FOUND;
    }
    // A start or stop in progress (its hook or an event subscriber calling
    // here) still uses the instance: stopping it now would free it under
    // that operation.
    const ServiceState state = service_instance_get_state(instance);
    if (state == SERVICE_STATE_STARTING || state == SERVICE_STATE_STOPPING) {
        return ERROR_INVALID_STATE;
    }
    log_generic(LOG_LEVEL_INFO, TAG, "stop %s", id);
    service_instance_set_state(instance, SERVICE_STATE_STOPPING);
    const ServiceManifest* manifest = instance->manifest;
    if (manifest->on_stop != nullptr) {
        manifest->on_stop(instance, instance->data);
    }
    service_instance_set_state(instance, SERVICE_STATE_STOPPED);
    discard_instance(id, instance);
    emit_service_event(KERNEL_EVENT_SERVICE_STOPPED, id);
    return ERROR_NONE;
}

extern "C" ServiceState service_manager_get_state(const char* id) {
    ServiceInstance* instance = service_manager_find_instance(id);
    return instance != nullptr ? service_instance_get_state(instance) : SERVICE_STATE_STOPPED;
}

extern "C" const ServiceManifest* service_manager_find_manifest(const char* id) {
    check(id != nullptr);
    ManifestLedger& ledger = get_manifest_ledger();
    nimbra::MutexGuard guard(ledger.mutex);
    const auto found = ledger.manifests.find(id);
    return found != ledger.manifests.end() ? found->second : nullptr;
}

extern "C" ServiceInstance* service_manager_find_instance(const char* id) {
    check(id != nullptr);
    InstanceLedger& ledger = get_instance_ledger_to_lock();
    nimbra::MutexGuard guard(ledger.mutex);
    const auto found = ledger.instances.find(id);
    return found != ledger.instances.end() ? found->second : nullptr;
}
