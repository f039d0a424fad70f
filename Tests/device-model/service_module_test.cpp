// The service module's record: its sixteen exports resolve to the functions
// of those names once the module is started.
#include "support/log_capture.h"

#include "nimbra/service/service_instance.h"
#include "nimbra/service/service_manager.h"
#include "nimbra/service/service_module.h"
#include "nimbra/service/service_paths.h"

#include <doctest/doctest.h>

#include <cstring>
#include <string>

using namespace nimbra::test;

namespace {

// One expected export: the name to look up and the address it has to resolve to.
struct Export {
    const char* name;
    const void* address;
};

// Name and address come from the same token, so an entry cannot pair one function's name with
// another's address.
#define EXPORT(function) Export {#function, reinterpret_cast<const void*>(&function)}

// The order matters: the record test compares this list with the module's symbol table index by
// index.
const Export EXPORTS[] = {
    EXPORT(service_instance_construct),
    EXPORT(service_instance_destruct),
    EXPORT(service_instance_get_manifest),
    EXPORT(service_instance_get_data),
    EXPORT(service_instance_get_state),
    EXPORT(service_manager_add),
    EXPORT(service_manager_remove),
    EXPORT(service_manager_find_manifest),
    EXPORT(service_manager_start),
    EXPORT(service_manager_stop),
    EXPORT(service_manager_get_state),
    EXPORT(service_manager_find_instance),
    EXPORT(service_paths_get_user_data_directory),
    EXPORT(service_paths_get_user_data_path),
    EXPORT(service_paths_get_assets_directory),
    EXPORT(service_paths_get_assets_path),
};

#undef EXPORT

} // namespace

TEST_CASE("service_module: the record") {
    CHECK(std::strcmp(service_module.name, "service") == 0);
    // The extra parentheses hand doctest a plain bool, so it does not take the function pointer
    // comparison apart.
    CHECK((service_module.start == nullptr));
    CHECK((service_module.stop == nullptr));
    CHECK(service_module.drivers == nullptr);
    CHECK(service_module.internal == nullptr);

    // The table holds exactly the sixteen exports, in order.
    size_t count = 0;
    for (const ModuleSymbol* entry = service_module.symbols; entry->name != nullptr; entry++) {
        // Guards the index below. A seventeenth symbol arrives with count at 16 and ends the test
        // here; a missing one shows in the final count.
        REQUIRE(count < std::size(EXPORTS));
        CHECK(std::string(entry->name) == EXPORTS[count].name);
        count++;
    }
    CHECK(count == 16);
}

TEST_CASE("service_module: exports resolve once the module is started") {
    const void* out = nullptr;
    CHECK_FALSE(module_resolve_symbol(&service_module, "service_manager_start", &out));

    error_t result = ERROR_UNDEFINED;
    auto lines = parse_log(capture_stdout([&] { result = module_construct_add_start(&service_module); }));
    REQUIRE(result == ERROR_NONE);
    // The log is not filtered by tag, so this also proves that nothing else was logged during the
    // start.
    CHECK(lines == std::vector<LogLine> {{'I', "module", "start service"}});

    for (const Export& expected : EXPORTS) {
        CAPTURE(expected.name);
        // Cleared before each lookup, so an address left from the one before cannot pass for a
        // result.
        out = nullptr;
        CHECK(module_resolve_symbol(&service_module, expected.name, &out));
        CHECK(out == expected.address);
        out = nullptr;
        CHECK(module_resolve_symbol_global(expected.name, &out));
        CHECK(out == expected.address);
    }
    out = nullptr;
    // A name that is not in the table must fail both ways and leave out null.
    CHECK_FALSE(module_resolve_symbol(&service_module, "service_instance_set_state", &out));
    CHECK_FALSE(module_resolve_symbol_global("service_instance_set_state", &out));
    CHECK(out == nullptr);

    lines = parse_log(capture_stdout([&] { result = module_stop(&service_module); }));
    CHECK(result == ERROR_NONE);
    CHECK(lines == std::vector<LogLine> {{'I', "module", "stop service"}});
    // The module is still constructed and registered here; being stopped is enough to hide its
    // exports.
    CHECK_FALSE(module_resolve_symbol(&service_module, "service_manager_start", &out));

    // The module record is global. It has to go back to not constructed, or the check for a null
    // internal in the record test would depend on the order of the tests.
    CHECK(module_ensure_destructed(&service_module) == ERROR_NONE);
    CHECK(service_module.internal == nullptr);
}
