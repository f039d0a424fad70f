/*
 * Builds and tears down a service instance and keeps its state. Construction allocates a private
 * block holding the mutex and the state, then lets the manifest's create_service supply the data.
 * Destruction hands that data to destroy_service and frees the block, but not the instance itself.
 * Both state functions lock the mutex in that block, so they need a constructed instance.
 */
#include "nimbra/service/service_instance.h"

#include <nimbra/concurrent/mutex.h>
#include <nimbra/log.h>

#include <new>

namespace {

const char* TAG = "service_instance";

} // namespace

struct ServiceInstanceInternal {
    // Guards `state`.
    Mutex mutex;
    ServiceState state = SERVICE_STATE_STOPPED;
};

extern "C" error_t service_instance_construct(ServiceInstance* instance, const ServiceManifest* manifest) {
    instance->internal = new (std::nothrow) ServiceInstanceInternal;
    if (instance->internal == nullptr) {
        return ERROR_OUT_OF_MEMORY;
    }
    mutex_construct(&instance->internal->mutex);
    // The lock comes from the RTOS heap, which may be exhausted as well.
    if (instance->internal->mutex.handle == nullptr) {
        // With internal null again, a later destruct returns ERROR_INVALID_STATE and does not call
        // destroy_service.
        delete instance->internal;
        instance->internal = nullptr;
        return ERROR_OUT_OF_MEMORY;
    }
    instance->manifest = manifest;
    // Comes after both allocations, so a failed construct never has data to undo. A null result is
    // stored and is not an error.
    instance->data = manifest->create_service != nullptr ? manifest->create_service(manifest) : nullptr;
    log_generic(LOG_LEVEL_DEBUG, TAG, "construct %s", manifest->id);
    return ERROR_NONE;
}

extern "C" error_t service_instance_destruct(ServiceInstance* instance) {
    ServiceInstanceInternal* internal = instance->internal;
    // Never constructed, or already destructed.
    if (internal == nullptr) {
        return ERROR_INVALID_STATE;
    }
    if (service_instance_get_state(instance) != SERVICE_STATE_STOPPED) {
        return ERROR_INVALID_STATE;
    }

    const ServiceManifest* manifest = instance->manifest;
    log_generic(LOG_LEVEL_DEBUG, TAG, "destruct %s", manifest->id);
    if (manifest->destroy_service != nullptr) {
        manifest->destroy_service(manifest, instance->data);
    }
    instance->data = nullptr;
    // The local pointer still reaches the block; the mutex is deleted first because its handle
    // lives there.
    instance->internal = nullptr;
    mutex_destruct(&internal->mutex);
    delete internal;
    return ERROR_NONE;
}

extern "C" const ServiceManifest* service_instance_get_manifest(const ServiceInstance* instance) {
    return instance->manifest;
}

extern "C" void* service_instance_get_data(const ServiceInstance* instance) {
    return instance->data;
}

extern "C" ServiceState service_instance_get_state(ServiceInstance* instance) {
    nimbra::MutexGuard guard(instance->internal->mutex);
    return instance->internal->state;
}

extern "C" void service_instance_set_state(ServiceInstance* instance, ServiceState state) {
    nimbra::MutexGuard guard(instance->internal->mutex);
    instance->internal->state = state;
}
