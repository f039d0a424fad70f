// The service module's record and its export table.
#include "nimbra/service/service_module.h"

#include "nimbra/service/service_instance.h"
#include "nimbra/service/service_manager.h"
#include "nimbra/service/service_paths.h"

namespace {

// One entry: the function's own name and its address.
#define SERVICE_SYMBOL(function) {#function, reinterpret_cast<const void*>(&function)}

// service_instance_set_state is not exported: only the manager changes a
// service's state.
const ModuleSymbol service_module_symbols[] = {
    SERVICE_SYMBOL(service_instance_construct),
    SERVICE_SYMBOL(service_instance_destruct),
    SERVICE_SYMBOL(service_instance_get_manifest),
    SERVICE_SYMBOL(service_instance_get_data),
    SERVICE_SYMBOL(service_instance_get_state),
    SERVICE_SYMBOL(service_manager_add),
    SERVICE_SYMBOL(service_manager_remove),
    SERVICE_SYMBOL(service_manager_find_manifest),
    SERVICE_SYMBOL(service_manager_start),
    SERVICE_SYMBOL(service_manager_stop),
    SERVICE_SYMBOL(service_manager_get_state),
    SERVICE_SYMBOL(service_manager_find_instance),
    SERVICE_SYMBOL(service_paths_get_user_data_directory),
    SERVICE_SYMBOL(service_paths_get_user_data_path),
    SERVICE_SYMBOL(service_paths_get_assets_directory),
    SERVICE_SYMBOL(service_paths_get_assets_path),
    {nullptr, nullptr},
};

#undef SERVICE_SYMBOL

} // namespace

extern "C" {

Module service_module = {
    "service",
    nullptr,
    nullptr,
    nullptr,
    service_module_symbols,
    nullptr,
};

} // extern "C"
