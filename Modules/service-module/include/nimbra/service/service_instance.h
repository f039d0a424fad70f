/*
 * Services: a service is described by a static manifest and, while it runs,
 * represented by an instance that ties the manifest to the data its create
 * hook made and to a lifecycle state kept under a lock.
 *
 * The service manager (service_manager.h) owns the instances of running
 * services and is the only one that changes their state. A caller may also
 * construct an instance of its own; it then sequences construction, use and
 * destruction itself, since those are not guarded against each other.
 */
#ifndef NIMBRA_SERVICE_SERVICE_INSTANCE_H
#define NIMBRA_SERVICE_SERVICE_INSTANCE_H

#include <nimbra/error.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ServiceInstanceInternal;
typedef struct ServiceInstance ServiceInstance;
typedef struct ServiceManifest ServiceManifest;

typedef enum ServiceState {
    /* Registered with the manager; on_start is about to run or running. */
    SERVICE_STATE_STARTING = 0,
    /* on_start succeeded (or there is none). */
    SERVICE_STATE_STARTED = 1,
    /* on_stop is about to run or running. */
    SERVICE_STATE_STOPPING = 2,
    /* Not running: a new instance, or a stopped one. */
    SERVICE_STATE_STOPPED = 3
} ServiceState;

/*
 * Written by the service's author, usually as a static constant. Never
 * copied or freed here; it must outlive every instance built from it and its
 * registration with the manager.
 */
struct ServiceManifest {
    /* Unique among registered manifests; also names the service's directories. */
    const char* id;
    /* Makes the service's private data; the result (null included) becomes the instance's data. */
    void* (*create_service)(const ServiceManifest* manifest);
    /* Releases what create_service made. */
    void (*destroy_service)(const ServiceManifest* manifest, void* data);
    /* Optional: starts the service; ERROR_NONE means started. Null: starting always succeeds. */
    error_t (*on_start)(ServiceInstance* instance, void* data);
    /* Optional: stops the service. Null: nothing to do. */
    void (*on_stop)(ServiceInstance* instance, void* data);
};

/* Allocated by its user (heap or stack) and zero-filled before construction. */
struct ServiceInstance {
    /* Set by construction and left in place by destruction. */
    const ServiceManifest* manifest;
    /* create_service's result; null after destruction. */
    void* data;
    /* Private part; non-null exactly between construction and destruction. */
    struct ServiceInstanceInternal* internal;
};

/*
 * Allocates the private part (state SERVICE_STATE_STOPPED, with its lock),
 * sets `manifest` and stores the result of the manifest's create_service in
 * `data`. A manifest without create_service gives null data.
 * Returns ERROR_NONE, or ERROR_OUT_OF_MEMORY (no hook called, `internal`
 * null, `manifest` and `data` untouched).
 */
error_t service_instance_construct(ServiceInstance* instance, const ServiceManifest* manifest);

/*
 * Calls the manifest's destroy_service (when set) with `data`, then frees the
 * private part; `data` and `internal` become null, `manifest` stays.
 * Returns ERROR_NONE; ERROR_INVALID_STATE (nothing changed, no hook called)
 * when the state is not SERVICE_STATE_STOPPED or the instance is not
 * constructed.
 */
error_t service_instance_destruct(ServiceInstance* instance);

/* The instance's manifest; takes no lock. */
const ServiceManifest* service_instance_get_manifest(const ServiceInstance* instance);

/* The instance's data; takes no lock. */
void* service_instance_get_data(const ServiceInstance* instance);

/* The current state, read under the instance's lock. The instance must be constructed. */
ServiceState service_instance_get_state(ServiceInstance* instance);

/*
 * Writes the state under the instance's lock, without checking the
 * transition. Meant for the service manager only.
 */
void service_instance_set_state(ServiceInstance* instance, ServiceState state);

#ifdef __cplusplus
}
#endif

#endif
