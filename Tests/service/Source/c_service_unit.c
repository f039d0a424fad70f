/*
 * The service module's public headers compiled as C: a service written in C
 * is registered, started, stopped and removed, and its paths are formed.
 */
#include <nimbra/service/service_instance.h>
#include <nimbra/service/service_manager.h>
#include <nimbra/service/service_paths.h>

#include <stdbool.h>
#include <stddef.h>

int c_service_round_trip(void);
error_t c_service_assets_path(char* buffer, size_t size);

static int started;

static void* create_c_service(const ServiceManifest* manifest) {
    (void)manifest;
    return &started;
}

static void destroy_c_service(const ServiceManifest* manifest, void* data) {
    (void)manifest;
    (void)data;
}

static error_t start_c_service(ServiceInstance* instance, void* data) {
    (void)instance;
    *(int*)data += 1;
    return ERROR_NONE;
}

static const ServiceManifest c_manifest = {
    .id = "c-service",
    .create_service = create_c_service,
    .destroy_service = destroy_c_service,
    .on_start = start_c_service,
    .on_stop = NULL,
};

/* Returns how many times the service was started, or -1 at the first step that failed. */
int c_service_round_trip(void) {
    started = 0;
    if (service_manager_add(&c_manifest, true) != ERROR_NONE) return -1;
    ServiceInstance* instance = service_manager_find_instance("c-service");
    if (instance == NULL || service_instance_get_data(instance) != &started) return -1;
    if (service_manager_get_state("c-service") != SERVICE_STATE_STARTED) return -1;
    if (service_manager_stop("c-service") != ERROR_NONE) return -1;
    if (service_manager_remove("c-service") != ERROR_NONE) return -1;
    return started;
}

error_t c_service_assets_path(char* buffer, size_t size) {
    return service_paths_get_assets_path("c-service", "icon.png", buffer, size);
}
