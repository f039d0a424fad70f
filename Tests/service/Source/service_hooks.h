// Manifest hooks that record their calls, shared by the service tests.
#pragma once

#include <nimbra/service/service_instance.h>

namespace nimbra::test {

struct HookCalls {
    int create = 0;
    int destroy = 0;
    int on_start = 0;
    int on_stop = 0;
    const ServiceManifest* create_manifest = nullptr;
    const ServiceManifest* destroy_manifest = nullptr;
    void* destroy_data = nullptr;
    ServiceInstance* start_instance = nullptr;
    void* start_data = nullptr;
    void* stop_data = nullptr;
    // What on_start returns and what create_service returns.
    error_t start_result = ERROR_NONE;
    void* created_data = nullptr;
};

// The calls since the last reset_hook_calls.
HookCalls& hook_calls();
void reset_hook_calls();

void* recording_create_service(const ServiceManifest* manifest);
void recording_destroy_service(const ServiceManifest* manifest, void* data);
error_t recording_on_start(ServiceInstance* instance, void* data);
void recording_on_stop(ServiceInstance* instance, void* data);

// A manifest with all four recording hooks.
ServiceManifest recording_manifest(const char* id);

} // namespace nimbra::test
