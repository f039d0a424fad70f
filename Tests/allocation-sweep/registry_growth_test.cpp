// The registries are growable arrays that keep their capacity, so an add
// allocates only when the array is full, which the sweep rarely meets. Here
// every growth of the standard containers is refused while entries are added
// one at a time: the add that needs to grow gives the registry's answer to a
// full heap, leaves the registry as it was, and succeeds once memory is back.
#include "allocation_failure.h"
#include "child_process.h"

#include "nimbra/device.h"
#include "nimbra/device_listener.h"
#include "nimbra/driver.h"
#include "nimbra/filesystem/file_mutex.h"
#include "nimbra/filesystem/file_system.h"
#include "nimbra/module.h"
#include "nimbra/system_event.h"

#include <doctest/doctest.h>

#include <array>
#include <string>

namespace nimbra::test {

namespace {

// Well above any capacity the arrays reach in this program.
constexpr int ENTRIES = 256;

template <typename Record>
struct Entries {
    Entries() {
        for (int i = 0; i < ENTRIES; i++) names[i] = "growth_" + std::to_string(i);
    }
    std::array<std::string, ENTRIES> names;
    std::array<Record, ENTRIES> records {};
};

Module growth_owner {"growth_owner", nullptr, nullptr, nullptr, nullptr, nullptr};

Entries<Driver> drivers;
std::array<std::array<const char*, 2>, ENTRIES> driver_compatibles;

Entries<Device> devices;

Entries<Module> modules;
std::array<std::array<ModuleSymbol, 2>, ENTRIES> module_symbols;

int events_heard = 0;
constexpr auto GROWTH_EVENT = static_cast<KernelEventType>(7);

void count_event(const KernelEvent*, void*) {
    events_heard++;
}

void count_nothing(Device*, DeviceEvent, void*) {}

int count_drivers(int limit) {
    int count = 0;
    for (int i = 0; i < limit; i++) count += driver_find_compatible(drivers.names[i].c_str()) == &drivers.records[i];
    return count;
}

// Modules are found through the symbol each one exports once started.
int count_modules(int limit) {
    int count = 0;
    for (int i = 0; i < limit; i++) {
        const void* symbol = nullptr;
        count += module_resolve_symbol_global(modules.names[i].c_str(), &symbol) && symbol == &modules.records[i];
    }
    return count;
}

struct Registry {
    const char* name;
    // Adds entry `index`, after preparing it outside the refusal window.
    void (*prepare)(int index);
    error_t (*add)(int index);
    // The add's answer to the refusal.
    error_t answer;
    // Whether the refused entry is left as before its add (null: nothing to look at).
    bool (*is_untouched)(int index);
    // How many of the first `limit` entries the registry holds.
    int (*count)(int limit);
    void (*remove)(int index);
};

const Registry REGISTRIES[] = {
    {"driver_add",
     [](int i) {
         driver_compatibles[i] = {drivers.names[i].c_str(), nullptr};
         drivers.records[i] = Driver {drivers.names[i].c_str(), driver_compatibles[i].data(), nullptr, nullptr,
                                      nullptr, nullptr, &growth_owner, nullptr};
     },
     [](int i) { return driver_add(&drivers.records[i]); }, ERROR_OUT_OF_MEMORY, nullptr,
     count_drivers,
     [](int i) { (void)driver_remove(&drivers.records[i]); }},
    {"driver_construct_add",
     [](int i) {
         driver_compatibles[i] = {drivers.names[i].c_str(), nullptr};
         drivers.records[i] = Driver {drivers.names[i].c_str(), driver_compatibles[i].data(), nullptr, nullptr,
                                      nullptr, nullptr, &growth_owner, nullptr};
     },
     [](int i) { return driver_construct_add(&drivers.records[i]); }, ERROR_RESOURCE,
     [](int i) { return drivers.records[i].internal == nullptr; }, count_drivers,
     [](int i) { (void)driver_remove_destruct(&drivers.records[i]); }},
    {"device_add",
     [](int i) {
         devices.records[i] = Device {nullptr, devices.names[i].c_str(), nullptr, nullptr, nullptr, nullptr};
         REQUIRE(device_construct(&devices.records[i]) == ERROR_NONE);
     },
     [](int i) { return device_add(&devices.records[i]); }, ERROR_OUT_OF_MEMORY,
     [](int i) { return !device_is_added(&devices.records[i]); },
     [](int limit) {
         int count = 0;
         for (int i = 0; i < limit; i++) {
             Device* found = nullptr;
             if (device_get_by_name(devices.names[i].c_str(), &found) != ERROR_NONE) continue;
             count += found == &devices.records[i];
             device_put(found);
         }
         return count;
     },
     [](int i) {
         (void)device_remove(&devices.records[i]);
         (void)device_destruct(&devices.records[i]);
     }},
    {"module_add",
     [](int i) {
         module_symbols[i] = {ModuleSymbol {modules.names[i].c_str(), &modules.records[i]}, ModuleSymbol {nullptr, nullptr}};
         modules.records[i] = Module {modules.names[i].c_str(), nullptr, nullptr, nullptr, module_symbols[i].data(),
                                      nullptr};
         REQUIRE(module_construct(&modules.records[i]) == ERROR_NONE);
         REQUIRE(module_start(&modules.records[i]) == ERROR_NONE);
     },
     [](int i) { return module_add(&modules.records[i]); }, ERROR_OUT_OF_MEMORY, nullptr,
     count_modules,
     [](int i) {
         (void)module_remove(&modules.records[i]);
         (void)module_stop(&modules.records[i]);
         (void)module_destruct(&modules.records[i]);
     }},
    {"module_construct_add_start",
     [](int i) {
         module_symbols[i] = {ModuleSymbol {modules.names[i].c_str(), &modules.records[i]}, ModuleSymbol {nullptr, nullptr}};
         modules.records[i] = Module {modules.names[i].c_str(), nullptr, nullptr, nullptr, module_symbols[i].data(),
                                      nullptr};
     },
     [](int i) { return module_construct_add_start(&modules.records[i]); }, ERROR_OUT_OF_MEMORY,
     [](int i) { return modules.records[i].internal == nullptr; }, count_modules,
     [](int i) { (void)module_ensure_destructed(&modules.records[i]); }},
    {"system_event_subscribe", [](int) {},
     [](int) { return system_event_subscribe(GROWTH_EVENT, count_event, nullptr); }, ERROR_OUT_OF_MEMORY, nullptr,
     [](int) {
         events_heard = 0;
         (void)system_event_emit(GROWTH_EVENT, nullptr, 0);
         return events_heard;
     },
     [](int) { (void)system_event_unsubscribe(GROWTH_EVENT, count_event); }},
};

} // namespace

TEST_CASE("a registry that cannot grow refuses the add and stays as it was") {
    for (const Registry& registry : REGISTRIES) {
        CAPTURE(registry.name);
        int added = 0;
        error_t refused_status = ERROR_NONE;
        for (; added < ENTRIES - 1; added++) {
            registry.prepare(added);
            FailAllocation window(0, ALLOCATION_NEW, true);
            const error_t status = registry.add(added);
            if (window.refused_count() > 0) {
                refused_status = status;
                break;
            }
            REQUIRE(status == ERROR_NONE);
        }
        REQUIRE(added < ENTRIES - 1);
        CHECK(refused_status == registry.answer);
        if (registry.is_untouched != nullptr) CHECK(registry.is_untouched(added));
        CHECK(registry.count(ENTRIES) == added);

        CHECK(registry.add(added) == ERROR_NONE);
        CHECK(registry.count(ENTRIES) == added + 1);
        for (int i = 0; i <= added; i++) registry.remove(i);
        CHECK(registry.count(ENTRIES) == 0);
    }
}

// Registries whose add has no status: a refused growth ends the process.
struct FatalRegistry {
    const char* name;
    void (*add)(int index);
    const char* check_text;
};

const FileSystemApi NO_FILE_SYSTEM = {nullptr, nullptr, nullptr, nullptr};
const FileMutex NO_LOCK = {nullptr, nullptr, nullptr};

const FatalRegistry FATAL_REGISTRIES[] = {
    {"device_listener_add", [](int) { device_listener_add(count_nothing, nullptr); }, "is_added"},
    {"file_system_add", [](int) { (void)file_system_add(&NO_FILE_SYSTEM, nullptr); },
     "nimbra::try_append(ledger.fileSystems, fs)"},
    // Short paths, kept in the string itself: only the list grows.
    {"file_mutex_register", [](int i) { file_mutex_register(&NO_LOCK, ("/g" + std::to_string(i)).c_str()); },
     "is_registered"},
};

TEST_CASE("a registry without a status for it ends the process through the fatal check when it cannot grow") {
    for (const FatalRegistry& registry : FATAL_REGISTRIES) {
        CAPTURE(registry.name);
        const ChildResult child = run_in_child([&] {
            for (int i = 0; i < ENTRIES; i++) {
                FailAllocation window(0, ALLOCATION_NEW, true);
                registry.add(i);
            }
        });
        CHECK(child.exited);
        CHECK(child.exit_code == 1);
        CHECK(child.out.find(std::string("Check failed: ") + registry.check_text) != std::string::npos);
    }
}

} // namespace nimbra::test
