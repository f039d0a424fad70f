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

/* Allocates the private state. ERROR_INVALID_STATE (logged) when already constructed; ERROR_OUT_OF_MEMORY. */
error_t module_construct(Module* module);
/*
 * Frees the private state. ERROR_INVALID_STATE (logged) when not constructed,
 * or while the module is started: stop it first. Registration is not looked at.
 */
error_t module_destruct(Module* module);
/*
 * Registers the module; construction is not required. ERROR_INVALID_STATE when
 * already registered, ERROR_OUT_OF_MEMORY when the registry cannot grow.
 */
error_t module_add(Module* module);
/* Always ERROR_NONE, also for a module that was not registered. */
error_t module_remove(Module* module);
/*
 * Runs `start`, then constructs and adds `drivers` in order. ERROR_INVALID_STATE
 * when not constructed; ERROR_NONE at once when already started; a failing hook's
 * status is returned and nothing is added. A driver that cannot be added is a
 * fatal check. Takes no module lock: one task drives a module's lifecycle.
 */
error_t module_start(Module* module);
/*
 * Removes and destructs `drivers` last to first, then runs `stop`.
 * ERROR_INVALID_STATE when not constructed; ERROR_NONE when not started. A
 * failing hook's status is returned and the module stays started, without its
 * drivers. A driver that cannot be removed is a fatal check.
 */
error_t module_stop(Module* module);
/* Constructed and started. */
bool module_is_started(Module* module);
/*
 * Construct, add, start; the first failure is returned. A failed add undoes the
 * construct; a failed start undoes nothing.
 */
error_t module_construct_add_start(Module* module);
/* Brings the module to constructed, registered and started from wherever it is. */
error_t module_ensure_started(Module* module);
/* Brings the module back to not constructed from wherever it is. */
error_t module_ensure_destructed(Module* module);
/* Looks `name` up in a started module's table (exact match); *out is untouched when not found. Takes no lock. */
bool module_resolve_symbol(Module* module, const char* name, const void** out);
/*
 * Looks `name` up in every registered, started module, in the order they were
 * added: the first module that exports it wins. Holds the registry lock.
 */
bool module_resolve_symbol_global(const char* name, const void** out);

#ifdef __cplusplus
}
#endif

#endif
