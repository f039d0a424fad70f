// Modules: their lifecycle, the drivers that come with them, the registry of
// added modules and symbol lookup by name.
#include "nimbra/module.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "try_append.h"

#include "nimbra/check.h"

struct ModuleInternal {
    bool started;
    // The module's `drivers` are currently constructed and added.
    bool drivers_added;
};

namespace {

const char* TAG = "module";

using nimbra::MutexGuard;

// The added modules in the order they were added; the registry does not own
// them. A static object, so its lock is created during static initialisation.
// The lock is a leaf: nothing else is locked or called while it is held,
// except the name comparisons of the global lookup.
struct ModuleLedger {
    ModuleLedger() { mutex_construct(&mutex); }
    ~ModuleLedger() { mutex_destruct(&mutex); }
    ModuleLedger(const ModuleLedger&) = delete;
    ModuleLedger& operator=(const ModuleLedger&) = delete;

    std::vector<Module*> modules;
    Mutex mutex;
};

ModuleLedger ledger;

bool is_constructed(const Module* module) {
    return module->internal != nullptr;
}

void add_drivers(Module* module) {
    for (Driver* const* entry = module->drivers; *entry != nullptr; entry++) {
        Driver* driver = *entry;
        check(driver_construct_add(driver) == ERROR_NONE);
    }
}

// Last added, first removed.
void remove_drivers(Module* module) {
    size_t count = 0;
    while (module->drivers[count] != nullptr) count++;
    for (size_t i = count; i-- > 0;) {
        check(driver_remove_destruct(module->drivers[i]) == ERROR_NONE);
    }
}

} // namespace

extern "C" {

error_t module_construct(Module* module) {
    if (is_constructed(module)) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Module %s was already constructed", module->name);
        return ERROR_INVALID_STATE;
    }
    auto* internal = new (std::nothrow) ModuleInternal {};
    if (internal == nullptr) return ERROR_OUT_OF_MEMORY;
    module->internal = internal;
    return ERROR_NONE;
}

error_t module_destruct(Module* module) {
    if (!is_constructed(module)) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Module %s was already destructed", module->name);
        return ERROR_INVALID_STATE;
    }
    // Freeing the state of a started module would forget that its drivers
    // are registered, and nothing could remove them any more.
    if (module->internal->started) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Module %s is still started", module->name);
        return ERROR_INVALID_STATE;
    }
    delete module->internal;
    module->internal = nullptr;
    return ERROR_NONE;
}

error_t module_add(Module* module) {
    MutexGuard guard(ledger.mutex);
    if (std::find(ledger.modules.begin(), ledger.modules.end(), module) != ledger.modules.end()) {
        return ERROR_INVALID_STATE;
    }
    return nimbra::try_append(ledger.modules, module) ? ERROR_NONE : ERROR_OUT_OF_MEMORY;
}

error_t module_remove(Module* module) {
    MutexGuard guard(ledger.mutex);
    std::erase(ledger.modules, module);
    return ERROR_NONE;
}

error_t module_start(Module* module) {
    log_generic(LOG_LEVEL_INFO, TAG, "start %s", module->name);
    if (!is_constructed(module)) return ERROR_INVALID_STATE;
    ModuleInternal* internal = module->internal;
    if (internal->started) return ERROR_NONE;
    if (module->start != nullptr) {
        const error_t result = module->start();
        if (result != ERROR_NONE) return result;
    }
    if (module->drivers != nullptr && !internal->drivers_added) {
        add_drivers(module);
        internal->drivers_added = true;
    }
    internal->started = true;
    return ERROR_NONE;
}

error_t module_stop(Module* module) {
    log_generic(LOG_LEVEL_INFO, TAG, "stop %s", module->name);
    if (!is_constructed(module)) return ERROR_INVALID_STATE;
    ModuleInternal* internal = module->internal;
    if (!internal->started) return ERROR_NONE;
    // Drivers go first and the hook last, the mirror of module_start.
    if (module->drivers != nullptr && internal->drivers_added) {
        remove_drivers(module);
        internal->drivers_added = false;
    }
    if (module->stop != nullptr) {
        const error_t result = module->stop();
        if (result != ERROR_NONE) return result;
    }
    internal->started = false;
    return ERROR_NONE;
}

bool module_is_started(Module* module) {
    return is_constructed(module) && module->internal->started;
}

error_t module_construct_add_start(Module* module) {
    error_t result = module_construct(module);
    if (result != ERROR_NONE) return result;
    result = module_add(module);
    if (result != ERROR_NONE) {
        // Undone, so that the call can be made again.
        (void)module_destruct(module);
        return result;
    }
    return module_start(module);
}

error_t module_ensure_started(Module* module) {
    if (!is_constructed(module)) {
        const error_t result = module_construct(module);
        if (result != ERROR_NONE) return result;
    }
    // Already registered is fine here.
    const error_t add_result = module_add(module);
    if (add_result != ERROR_NONE && add_result != ERROR_INVALID_STATE) return add_result;
    if (!module_is_started(module)) return module_start(module);
    return ERROR_NONE;
}

error_t module_ensure_destructed(Module* module) {
    if (!is_constructed(module)) return ERROR_NONE;
    if (module_is_started(module)) {
        const error_t result = module_stop(module);
        if (result != ERROR_NONE) return result;
    }
    const error_t remove_result = module_remove(module);
    if (remove_result != ERROR_NONE) return remove_result;
    return module_destruct(module);
}

bool module_resolve_symbol(Module* module, const char* name, const void** out) {
    if (!module_is_started(module) || module->symbols == nullptr || name == nullptr) return false;
    for (const ModuleSymbol* entry = module->symbols; entry->name != nullptr; entry++) {
        if (std::strcmp(entry->name, name) == 0) {
            *out = entry->symbol;
            return true;
        }
    }
    return false;
}

bool module_resolve_symbol_global(const char* name, const void** out) {
    MutexGuard guard(ledger.mutex);
    for (Module* module : ledger.modules) {
        if (!module_is_started(module)) continue;
        if (module_resolve_symbol(module, name, out)) return true;
    }
    return false;
}

} // extern "C"
