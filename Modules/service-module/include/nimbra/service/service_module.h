/*
 * The service module as the kernel's module system sees it: named "service",
 * with no hooks and no drivers, exporting the service operations by name.
 * Once constructed, added and started (module_construct_add_start), the
 * operations resolve through module_resolve_symbol and
 * module_resolve_symbol_global. The services themselves do not depend on the
 * module's state.
 */
#ifndef NIMBRA_SERVICE_SERVICE_MODULE_H
#define NIMBRA_SERVICE_SERVICE_MODULE_H

#include <nimbra/module.h>

#ifdef __cplusplus
extern "C" {
#endif

extern Module service_module;

#ifdef __cplusplus
}
#endif

#endif
