/*
 * Supplies hooks that count their calls and keep their latest arguments in one shared record, from
 * which create and on_start also take their return values, so a case presets those and reads the
 * rest afterwards.
 */
#include "service_hooks.h"

namespace nimbra::test {

HookCalls& hook_calls() {
    static HookCalls calls;
    return calls;
}

// Presets are cleared as well, so created_data and start_result must be set after this call.
void reset_hook_calls() {
    hook_calls() = HookCalls {};
}

void* recording_create_service(const ServiceManifest* manifest) {
    hook_calls().create++;
    hook_calls().create_manifest = manifest;
    return hook_calls().created_data;
}

void recording_destroy_service(const ServiceManifest* manifest, void* data) {
    hook_calls().destroy++;
    hook_calls().destroy_manifest = manifest;
    hook_calls().destroy_data = data;
}

error_t recording_on_start(ServiceInstance* instance, void* data) {
    hook_calls().on_start++;
    hook_calls().start_instance = instance;
    hook_calls().start_data = data;
    return hook_calls().start_result;
}

void recording_on_stop(ServiceInstance* /*instance*/, void* data) {
    hook_calls().on_stop++;
    hook_calls().stop_data = data;
}

ServiceManifest recording_manifest(const char* id) {
    return {id, recording_create_service, recording_destroy_service, recording_on_start, recording_on_stop};
}

} // namespace nimbra::test
