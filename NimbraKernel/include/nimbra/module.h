/*
 * Modules: statically defined units (the kernel, the service module, a
 * platform) with optional start and stop hooks, a list of drivers that come
 * with them and an export table for symbol lookup by name.
 */
#ifndef NIMBRA_MODULE_H
#define NIMBRA_MODULE_H

#include "nimbra/driver.h"
#include "nimbra/error.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ModuleInternal;

/* One export-table entry; a table ends with an entry whose name is null. */
typedef struct ModuleSymbol {
    const char* name;
    const void* symbol;
} ModuleSymbol;

typedef struct Module {
    /* Used in log lines. */
    const char* name;
    /* Optional hooks; a non-zero status is passed to the caller. */
    error_t (*start)(void);
    error_t (*stop)(void);
    /* Optional null-terminated list: constructed and added on start, removed and destructed on stop. */
    Driver* const* drivers;
    /* Optional export table. */
    const ModuleSymbol* symbols;
    /* Kernel-private; null until module_construct. */
    struct ModuleInternal* internal;
} Module;

error_t module_construct(Module* module);
error_t module_destruct(Module* module);
/* ERROR_INVALID_STATE when already registered. */
error_t module_add(Module* module);
/* Always ERROR_NONE. */
error_t module_remove(Module* module);
error_t module_start(Module* module);
error_t module_stop(Module* module);
bool module_is_started(Module* module);
/* Construct, add, start; the first failure is returned and nothing is undone. */
error_t module_construct_add_start(Module* module);
/* Brings the module to constructed, registered and started from wherever it is. */
error_t module_ensure_started(Module* module);
/* Brings the module back to not constructed from wherever it is. */
error_t module_ensure_destructed(Module* module);
/* Looks `name` up in a started module's table; *out is untouched when not found. */
bool module_resolve_symbol(Module* module, const char* name, const void** out);
/* Looks `name` up in every registered, started module, in the order they were added. */
bool module_resolve_symbol_global(const char* name, const void** out);

#ifdef __cplusplus
}
#endif

#endif
