// Modules: lifecycle and its log lines, the drivers that come with a module,
// hook failures and the states they leave, the ensure forms, symbol lookup.
#include "allocation_failure.h"
#include "support/log_capture.h"
#include "support/test_driver.h"

#include "child_process.h"

#include "nimbra/log.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using namespace nimbra::test;

namespace {

// Path of the kernel file whose failed checks the child process tests look for. They search for it
// with a colon behind it and stop there, so the line number in the message may change freely.
const std::string MODULE_SOURCE = std::string(NIMBRA_SOURCE_DIR) + "/NimbraKernel/source/module.cpp";

// What the scripted hooks return, and how often they ran.
struct HookScript {
    error_t start_result = ERROR_NONE;
    error_t stop_result = ERROR_NONE;
    int start_calls = 0;
    int stop_calls = 0;
};

// One shared record, because the hooks take no argument that could carry it. Constructing a
// ScriptedModule resets it, so results and counts from one test do not reach the next.
HookScript script;

// The hooks log under "test", so that their place among the kernel's lines shows.
error_t scripted_start() {
    // Counted before the result is returned, so a failing start counts as well: one failed and one
    // good start give 2.
    script.start_calls++;
    log_generic(LOG_LEVEL_INFO, "test", "start hook");
    return script.start_result;
}

error_t scripted_stop() {
    script.stop_calls++;
    log_generic(LOG_LEVEL_INFO, "test", "stop hook");
    return script.stop_result;
}

// The log lines of `body` from the module system, the driver registry and the hooks.
std::vector<LogLine> lifecycle_log(const std::function<void()>& body) {
    // Lines with other tags are dropped and the rest keep their order. The tests can then compare
    // the whole vector, where an extra line fails as surely as a missing one.
    std::vector<LogLine> lines;
    for (LogLine& line : parse_log(capture_stdout(body))) {
        if (line.tag == "module" || line.tag == "driver" || line.tag == "test") lines.push_back(std::move(line));
    }
    return lines;
}

// Finds out by trying to add: ERROR_INVALID_STATE means that the module is already listed. If the
// add went through, it is taken back at once, so the registry ends as it began.
bool is_registered(Module* module) {
    if (module_add(module) == ERROR_INVALID_STATE) return true;
    module_remove(module);
    return false;
}

// A module with scripted hooks and three drivers A, B, C that it owns. It is
// brought back to not constructed at the end, whatever the test left.
struct ScriptedModule {
    ScriptedModule() { script = HookScript {}; }
    ~ScriptedModule() {
        // A test may leave the stop hook failing. The teardown below would then return that error
        // and leave the module constructed.
        script.stop_result = ERROR_NONE;
        CHECK(module_ensure_destructed(&module) == ERROR_NONE);
        // A module that was registered while not constructed stays registered.
        module_remove(&module);
    }

    // The members refer to each other: the module to the driver array, the drivers to the module
    // as their owner, the array to the drivers. Only addresses are taken here, so it does no harm
    // that some targets are initialised later.
    Module module {"scripted", scripted_start, scripted_stop, drivers, nullptr, nullptr};
    TestDriver a {"driver_a", "test,module-a", nullptr, &module};
    TestDriver b {"driver_b", "test,module-b", nullptr, &module};
    TestDriver c {"driver_c", "test,module-c", nullptr, &module};
    // The null entry ends the list. The order here is the order in which a start adds the drivers,
    // and a stop goes through it backwards.
    Driver* const drivers[4] = {&a.driver, &b.driver, &c.driver, nullptr};
};

// Compares addresses, so a different driver that answers to the same compatible string does not
// pass.
bool drivers_registered(ScriptedModule& fixture) {
    return driver_find_compatible("test,module-a") == &fixture.a.driver &&
           driver_find_compatible("test,module-b") == &fixture.b.driver &&
           driver_find_compatible("test,module-c") == &fixture.c.driver;
}

// Not the opposite of drivers_registered(): with only driver A registered, both return false. A
// start or stop that got halfway therefore fails whichever of the two a test checks.
bool no_driver_registered() {
    return driver_find_compatible("test,module-a") == nullptr && driver_find_compatible("test,module-b") == nullptr &&
           driver_find_compatible("test,module-c") == nullptr;
}

} // namespace

TEST_CASE("module construct and destruct misuse is logged and refused") {
    // The values are name, start hook, stop hook, drivers, symbols and internal. All but the name
    // may be null, and internal stays null while the module is not constructed.
    Module module {"misused", nullptr, nullptr, nullptr, nullptr, nullptr};
    error_t results[2] = {};
    // This module was never constructed, yet it gets the same message as one destructed twice:
    // internal is null in both cases.
    const auto destructed = log_of("module", [&] { results[0] = module_destruct(&module); });
    CHECK(results[0] == ERROR_INVALID_STATE);
    CHECK(destructed == std::vector<LogLine> {{'E', "module", "Module misused was already destructed"}});

    REQUIRE(module_construct(&module) == ERROR_NONE);
    const auto constructed = log_of("module", [&] { results[1] = module_construct(&module); });
    CHECK(results[1] == ERROR_INVALID_STATE);
    CHECK(constructed == std::vector<LogLine> {{'E', "module", "Module misused was already constructed"}});
    CHECK(module_destruct(&module) == ERROR_NONE);
    CHECK(module.internal == nullptr);

    {
        // The block limits the failing object's lifetime to this one call. A count of 1 means that
        // construction gave up at the first refused allocation, and internal must still be null
        // afterwards.
        FailNothrowAllocation failing;
        CHECK(module_construct(&module) == ERROR_OUT_OF_MEMORY);
        CHECK(failing.refused_count() == 1);
    }
    CHECK(module.internal == nullptr);
}

TEST_CASE("module registry: one entry per module") {
    Module module {"listed", nullptr, nullptr, nullptr, nullptr, nullptr};
    // Removing a module that was never added is no error. Adding it twice is one, and the second
    // add leaves no extra entry: a single remove is enough for the next add to succeed.
    CHECK(module_remove(&module) == ERROR_NONE);
    CHECK(module_add(&module) == ERROR_NONE);
    CHECK(module_add(&module) == ERROR_INVALID_STATE);
    CHECK(module_remove(&module) == ERROR_NONE);
    CHECK(module_add(&module) == ERROR_NONE);
    CHECK(module_remove(&module) == ERROR_NONE);
    CHECK_FALSE(is_registered(&module));
}

TEST_CASE("module start and stop: hooks, drivers added A, B, C and removed C, B, A") {
    ScriptedModule fixture;
    Module* module = &fixture.module;

    // Starts as ERROR_UNDEFINED, so a call that never ran cannot pass for ERROR_NONE.
    error_t result = ERROR_UNDEFINED;
    // The start line is logged even though the start is refused, so this line in a log does not
    // prove that the module started. The hook count does: it is still 0.
    auto lines = lifecycle_log([&] { result = module_start(module); });
    CHECK(result == ERROR_INVALID_STATE);
    CHECK(lines == std::vector<LogLine> {{'I', "module", "start scripted"}});
    CHECK(script.start_calls == 0);

    REQUIRE(module_construct(module) == ERROR_NONE);
    CHECK_FALSE(module_is_started(module));
    // Stopping a module that is not started calls no hook.
    lines = lifecycle_log([&] { result = module_stop(module); });
    CHECK(result == ERROR_NONE);
    CHECK(lines == std::vector<LogLine> {{'I', "module", "stop scripted"}});
    CHECK(script.stop_calls == 0);

    // The start hook runs before the first driver is added, so it can prepare what the drivers
    // rely on.
    lines = lifecycle_log([&] { result = module_start(module); });
    CHECK(result == ERROR_NONE);
    CHECK(lines == std::vector<LogLine> {
                       {'I', "module", "start scripted"},
                       {'I', "test", "start hook"},
                       {'I', "driver", "add driver_a"},
                       {'I', "driver", "add driver_b"},
                       {'I', "driver", "add driver_c"},
                   });
    CHECK(module_is_started(module));
    CHECK(drivers_registered(fixture));

    // A second start does nothing but log.
    lines = lifecycle_log([&] { result = module_start(module); });
    CHECK(result == ERROR_NONE);
    CHECK(lines == std::vector<LogLine> {{'I', "module", "start scripted"}});
    CHECK(script.start_calls == 1);

    // Stop mirrors start: the drivers go from last to first, and the hook runs once all of them
    // are out.
    lines = lifecycle_log([&] { result = module_stop(module); });
    CHECK(result == ERROR_NONE);
    CHECK(lines == std::vector<LogLine> {
                       {'I', "module", "stop scripted"},
                       {'I', "driver", "remove driver_c"},
                       {'I', "driver", "remove driver_b"},
                       {'I', "driver", "remove driver_a"},
                       {'I', "test", "stop hook"},
                   });
    CHECK_FALSE(module_is_started(module));
    CHECK(no_driver_registered());
    // A null internal shows that the drivers were destructed as well, not just taken out of the
    // registry.
    CHECK(fixture.a.driver.internal == nullptr);
    CHECK(fixture.c.driver.internal == nullptr);

    // Started again, the drivers come back.
    CHECK(module_start(module) == ERROR_NONE);
    CHECK(drivers_registered(fixture));
}

TEST_CASE("a failing module start hook leaves the module stopped and its drivers out") {
    ScriptedModule fixture;
    script.start_result = ERROR_RESOURCE;
    REQUIRE(module_construct(&fixture.module) == ERROR_NONE);

    // The hook fails before the drivers' turn comes, so there is nothing to roll back. Driver A
    // was not even constructed, as its null internal shows.
    CHECK(module_start(&fixture.module) == ERROR_RESOURCE);
    CHECK_FALSE(module_is_started(&fixture.module));
    CHECK(no_driver_registered());
    CHECK(fixture.a.driver.internal == nullptr);

    script.start_result = ERROR_NONE;
    // After a failed start the module is still constructed, so a plain second start is enough. The
    // count of 2 below is the failed call plus this one.
    CHECK(module_start(&fixture.module) == ERROR_NONE);
    CHECK(script.start_calls == 2);
    CHECK(drivers_registered(fixture));
}

TEST_CASE("a failing module stop hook leaves the module started without its drivers") {
    ScriptedModule fixture;
    REQUIRE(module_construct(&fixture.module) == ERROR_NONE);
    REQUIRE(module_start(&fixture.module) == ERROR_NONE);

    script.stop_result = ERROR_TIMEOUT;
    // The drivers are removed before the hook is called. When the hook then fails they are already
    // gone and are not put back, while the module still counts as started.
    CHECK(module_stop(&fixture.module) == ERROR_TIMEOUT);
    CHECK(module_is_started(&fixture.module));
    CHECK(no_driver_registered());

    // Started already: nothing to do, the drivers are not added again.
    CHECK(module_start(&fixture.module) == ERROR_NONE);
    CHECK(script.start_calls == 1);
    CHECK(no_driver_registered());

    // Stopping again skips the drivers and calls the hook again.
    script.stop_result = ERROR_NONE;
    error_t result = ERROR_UNDEFINED;
    const auto lines = lifecycle_log([&] { result = module_stop(&fixture.module); });
    CHECK(result == ERROR_NONE);
    CHECK(lines == std::vector<LogLine> {{'I', "module", "stop scripted"}, {'I', "test", "stop hook"}});
    CHECK(script.stop_calls == 2);
    CHECK_FALSE(module_is_started(&fixture.module));
}

TEST_CASE("module_destruct refuses a started module") {
    ScriptedModule fixture;
    REQUIRE(module_construct(&fixture.module) == ERROR_NONE);
    REQUIRE(module_start(&fixture.module) == ERROR_NONE);

    error_t result = ERROR_UNDEFINED;
    // The refusal must change nothing: the module stays started and its drivers stay registered.
    const auto lines = log_of("module", [&] { result = module_destruct(&fixture.module); });
    CHECK(result == ERROR_INVALID_STATE);
    CHECK(lines == std::vector<LogLine> {{'E', "module", "Module scripted is still started"}});
    CHECK(module_is_started(&fixture.module));
    CHECK(drivers_registered(fixture));

    // Registered but stopped is fine: registration does not need construction.
    REQUIRE(module_add(&fixture.module) == ERROR_NONE);
    REQUIRE(module_stop(&fixture.module) == ERROR_NONE);
    CHECK(module_destruct(&fixture.module) == ERROR_NONE);
    // Destruction leaves the registry entry in place. The fixture's destructor takes it out.
    CHECK(is_registered(&fixture.module));
}

TEST_CASE("module_construct_add_start stops at the first failure and undoes nothing") {
    // doctest runs the test case again from the top for each subcase, so each one gets a fresh
    // fixture and a reset script.
    ScriptedModule fixture;

    SUBCASE("all three succeed") {
        CHECK(module_construct_add_start(&fixture.module) == ERROR_NONE);
        CHECK(module_is_started(&fixture.module));
        CHECK(is_registered(&fixture.module));
    }
    SUBCASE("the start hook fails: constructed and registered, not started") {
        // Construct and add have succeeded by the time the hook fails, and neither is taken back.
        // The caller has to clean up, here through the fixture's destructor.
        script.start_result = ERROR_NOT_SUPPORTED;
        CHECK(module_construct_add_start(&fixture.module) == ERROR_NOT_SUPPORTED);
        CHECK(fixture.module.internal != nullptr);
        CHECK(is_registered(&fixture.module));
        CHECK_FALSE(module_is_started(&fixture.module));
    }
    SUBCASE("already constructed: neither registered nor started") {
        REQUIRE(module_construct(&fixture.module) == ERROR_NONE);
        // Construction is the first step, so its ERROR_INVALID_STATE comes back before add or
        // start is tried.
        CHECK(module_construct_add_start(&fixture.module) == ERROR_INVALID_STATE);
        CHECK_FALSE(is_registered(&fixture.module));
        CHECK_FALSE(module_is_started(&fixture.module));
    }
}

TEST_CASE("module_ensure_started and module_ensure_destructed from every state") {
    ScriptedModule fixture;
    Module* module = &fixture.module;

    // Nothing is constructed yet, so there is nothing to undo and no hook to call, and that counts
    // as success. This runs ahead of each subcase.
    CHECK(module_ensure_destructed(module) == ERROR_NONE);
    CHECK(script.stop_calls == 0);

    SUBCASE("from not constructed, then again") {
        CHECK(module_ensure_started(module) == ERROR_NONE);
        CHECK(module_is_started(module));
        CHECK(is_registered(module));
        // The second call finds the module started and succeeds without running the hook again, so
        // the count stays at 1.
        CHECK(module_ensure_started(module) == ERROR_NONE);
        CHECK(script.start_calls == 1);
    }
    SUBCASE("from constructed and registered, not started") {
        REQUIRE(module_construct(module) == ERROR_NONE);
        REQUIRE(module_add(module) == ERROR_NONE);
        // Steps already done are skipped instead of reported. module_construct_add_start() would
        // return ERROR_INVALID_STATE from this state.
        CHECK(module_ensure_started(module) == ERROR_NONE);
        CHECK(module_is_started(module));
    }
    SUBCASE("a failing start hook is passed on") {
        script.start_result = ERROR_TIMEOUT;
        CHECK(module_ensure_started(module) == ERROR_TIMEOUT);
        CHECK_FALSE(module_is_started(module));
    }
    SUBCASE("a failing stop hook keeps the module constructed and registered") {
        REQUIRE(module_ensure_started(module) == ERROR_NONE);
        script.stop_result = ERROR_TIMEOUT;
        // The stop comes first, and its failure ends the call before the module is removed or
        // destructed. A later call can therefore try again, as the fixture's destructor does once
        // the hook succeeds.
        CHECK(module_ensure_destructed(module) == ERROR_TIMEOUT);
        CHECK(module->internal != nullptr);
        CHECK(is_registered(module));
    }
    SUBCASE("from started and registered to not constructed") {
        REQUIRE(module_ensure_started(module) == ERROR_NONE);
        CHECK(module_ensure_destructed(module) == ERROR_NONE);
        CHECK(module->internal == nullptr);
        CHECK_FALSE(is_registered(module));
        CHECK(no_driver_registered());
        CHECK(script.stop_calls == 1);
    }
}

namespace {

// Only the addresses of these matter: they tell which table answered a lookup.
const int value_a = 1;
const int value_b = 2;
const int value_other = 3;

// "shared" is in the first two tables with different addresses, so the result shows which module
// won. The null name ends each table.
const ModuleSymbol first_symbols[] = {{"alpha", &value_a}, {"shared", &value_a}, {nullptr, nullptr}};
const ModuleSymbol second_symbols[] = {{"beta", &value_b}, {"shared", &value_b}, {nullptr, nullptr}};
const ModuleSymbol other_symbols[] = {{"other", &value_other}, {nullptr, nullptr}};

// An address that none of the tables holds. It is not null, so a failed lookup that writes null to
// its output is noticed too.
const void* const UNTOUCHED = &script;

// The address `name` resolves to, or null; a failed lookup leaves *out alone.
const void* resolved(Module* module, const char* name) {
    const void* out = UNTOUCHED;
    if (module_resolve_symbol(module, name, &out)) return out;
    CHECK(out == UNTOUCHED);
    return nullptr;
}

const void* resolved_globally(const char* name) {
    const void* out = UNTOUCHED;
    if (module_resolve_symbol_global(name, &out)) return out;
    CHECK(out == UNTOUCHED);
    return nullptr;
}

} // namespace

TEST_CASE("module_resolve_symbol: started modules only, exact names") {
    Module module {"exporter", nullptr, nullptr, nullptr, first_symbols, nullptr};
    Module silent {"silent", nullptr, nullptr, nullptr, nullptr, nullptr};

    // The same lookup fails twice for different reasons: here the module is not constructed, below
    // it is constructed and registered but not started.
    CHECK(resolved(&module, "alpha") == nullptr);
    REQUIRE(module_construct(&module) == ERROR_NONE);
    REQUIRE(module_add(&module) == ERROR_NONE);
    CHECK(resolved(&module, "alpha") == nullptr);
    REQUIRE(module_start(&module) == ERROR_NONE);

    CHECK(resolved(&module, "alpha") == &value_a);
    CHECK(resolved(&module, "shared") == &value_a);
    CHECK(resolved(&module, "Alpha") == nullptr);
    // Neither a shorter nor a longer name may match: "alph" is the beginning of "alpha", and
    // "alpha" is the beginning of "alphas".
    CHECK(resolved(&module, "alph") == nullptr);
    CHECK(resolved(&module, "alphas") == nullptr);
    CHECK(resolved(&module, "beta") == nullptr);

    REQUIRE(module_construct_add_start(&silent) == ERROR_NONE);
    // This module is started but has no symbol table. The lookup must report a miss and not read
    // through the null pointer.
    CHECK(resolved(&silent, "alpha") == nullptr);

    CHECK(module_ensure_destructed(&silent) == ERROR_NONE);
    CHECK(module_ensure_destructed(&module) == ERROR_NONE);
}

TEST_CASE("module_resolve_symbol_global: first added started module wins") {
    Module first {"first", nullptr, nullptr, nullptr, first_symbols, nullptr};
    Module second {"second", nullptr, nullptr, nullptr, second_symbols, nullptr};
    Module unlisted {"unlisted", nullptr, nullptr, nullptr, other_symbols, nullptr};

    REQUIRE(module_construct_add_start(&first) == ERROR_NONE);
    REQUIRE(module_construct_add_start(&second) == ERROR_NONE);
    // Both modules export "shared", and the first one added answers with value_a. "beta" is only
    // in the second table, so the search goes on past a module that lacks the name.
    CHECK(resolved_globally("shared") == &value_a);
    CHECK(resolved_globally("alpha") == &value_a);
    CHECK(resolved_globally("beta") == &value_b);
    CHECK(resolved_globally("nowhere") == nullptr);

    // A stopped module is skipped although it stays registered.
    REQUIRE(module_stop(&first) == ERROR_NONE);
    CHECK(resolved_globally("shared") == &value_b);
    CHECK(resolved_globally("alpha") == nullptr);
    // Stopping did not cost the first module its place in the registry, so once started it wins
    // over the second again.
    REQUIRE(module_start(&first) == ERROR_NONE);
    CHECK(resolved_globally("shared") == &value_a);

    // Started but never registered: found locally only.
    REQUIRE(module_construct(&unlisted) == ERROR_NONE);
    REQUIRE(module_start(&unlisted) == ERROR_NONE);
    CHECK(resolved(&unlisted, "other") == &value_other);
    CHECK(resolved_globally("other") == nullptr);

    // The modules are locals, so they have to be out of the registry before this function returns.
    // For this one, which was never added, the call succeeds all the same.
    CHECK(module_ensure_destructed(&unlisted) == ERROR_NONE);
    CHECK(module_ensure_destructed(&second) == ERROR_NONE);
    CHECK(module_ensure_destructed(&first) == ERROR_NONE);
    CHECK(resolved_globally("shared") == nullptr);
}

TEST_CASE("a module driver that cannot be added or removed ends the process") {
    SUBCASE("adding fails") {
        // The failed check ends the process, so it has to happen in a child that the test can
        // outlive.
        const ChildResult child = run_in_child([] {
            ScriptedModule fixture;
            module_construct(&fixture.module);
            // Created only after module_construct(), which needs its own allocation. The first one
            // refused is then made while the start adds driver A.
            FailNothrowAllocation failing;
            module_start(&fixture.module);
        });
        CHECK(child.exited);
        CHECK(child.exit_code == 1);
        CHECK(child.out.find("Check failed: driver_construct_add(driver) == 0\n\tat " + MODULE_SOURCE + ":") !=
              std::string::npos);
    }
    SUBCASE("removing fails: a permanent driver") {
        const ChildResult child = run_in_child([] {
            // A driver without an owner is permanent. It can be added, so the start succeeds, and
            // the check fails only when the stop tries to remove it.
            TestDriver permanent("module_permanent", "test,module-permanent", nullptr, nullptr);
            Driver* const drivers[] = {&permanent.driver, nullptr};
            Module module {"holder", nullptr, nullptr, drivers, nullptr, nullptr};
            module_construct(&module);
            module_start(&module);
            module_stop(&module);
        });
        CHECK(child.exited);
        CHECK(child.exit_code == 1);
        CHECK(child.out.find("Check failed: driver_remove_destruct(module->drivers[i]) == 0\n\tat " + MODULE_SOURCE +
                             ":") != std::string::npos);
    }
}
