/*
 * The service manager: the process-wide registry of services. A service is
 * registered by its manifest and afterwards started, stopped, queried and
 * unregistered by its id alone (exact, case-sensitive comparison).
 *
 * Starting creates the service's instance, runs on_start and emits
 * KERNEL_EVENT_SERVICE_STARTED; stopping runs on_stop, destroys the instance
 * and emits KERNEL_EVENT_SERVICE_STOPPED. Both events carry the address of a
 * variable holding the id pointer exactly as the manager received it, with
 * data_size 8. A registered service that is not running has no instance and
 * reads as stopped.
 *
 * Each registry is locked per access, never while hooks or event subscribers
 * run, except create_service: it runs under the instance registry's lock and
 * must not call start, stop, remove, get_state or find_instance; such a call
 * ends the process through a fatal check, since the lock is not re-entrant.
 * on_start, on_stop, destroy_service and event subscribers may call the
 * manager; a service that is starting or stopping is refused another start,
 * stop or remove (ERROR_INVALID_STATE), so the operation in progress
 * finishes with its instance intact. Callers sequence the operations on one
 * id.
 * Every function blocks on a lock: call from tasks only.
 */
#ifndef NIMBRA_SERVICE_SERVICE_MANAGER_H
#define NIMBRA_SERVICE_SERVICE_MANAGER_H

#include <nimbra/error.h>
#include <nimbra/service/service_instance.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Registers `manifest` under its id (the manager keeps its own copy of the
 * text; the manifest itself must stay valid while registered) and, when
 * `auto_start` is true, starts it at once.
 * Returns ERROR_NONE; ERROR_INVALID_ARGUMENT when the id is already
 * registered (logged; the first manifest stays); ERROR_OUT_OF_MEMORY when
 * the registry cannot grow (nothing registered); with `auto_start`, the
 * result of service_manager_start (a failed start leaves it registered).
 */
error_t service_manager_add(const ServiceManifest* manifest, bool auto_start);

/*
 * Unregisters a stopped service. Returns ERROR_NONE; ERROR_INVALID_STATE
 * while it is running; ERROR_NOT_FOUND when the id is not registered.
 */
error_t service_manager_remove(const char* id);

/*
 * Creates and registers the instance, runs on_start and, on success, emits
 * KERNEL_EVENT_SERVICE_STARTED. Returns ERROR_NONE; ERROR_NOT_FOUND when the
 * id is not registered; ERROR_INVALID_STATE when it is already running;
 * ERROR_OUT_OF_MEMORY (nothing registered; no hook called when the instance
 * cannot be allocated, create_service undone by destroy_service when the
 * registry cannot grow after it); ERROR_RESOURCE
 * when on_start fails, whatever its code (logged; the instance is destroyed,
 * nothing is emitted).
 */
error_t service_manager_start(const char* id);

/*
 * Runs on_stop, unregisters and destroys the instance, then emits
 * KERNEL_EVENT_SERVICE_STOPPED. The manifest stays registered. Returns
 * ERROR_NONE; ERROR_NOT_FOUND when the service is not running;
 * ERROR_INVALID_STATE (nothing changed, no hook called) while it is starting
 * or stopping, as when its own on_start or on_stop calls this.
 */
error_t service_manager_stop(const char* id);

/* The running instance's state; SERVICE_STATE_STOPPED when there is none. */
ServiceState service_manager_get_state(const char* id);

/* The registered manifest, or null. */
const ServiceManifest* service_manager_find_manifest(const char* id);

/* The running instance, or null. The pointer is valid until the service stops. */
ServiceInstance* service_manager_find_instance(const char* id);

#ifdef __cplusplus
}
#endif

#endif
