// Every lifecycle operation in every device state, the transient starting and
// stopping states included: there a second task holds the driver's hook open
// while the test task calls in.
#include "support/test_driver.h"

#include "device_internal.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>

using namespace nimbra::test;

namespace {

// Checks a table of operation and state pairs: for each row a fixture brings a new device into the
// state, the operation is applied, and its result, the flags left behind and the number of hook
// calls are compared with the row. The starting and stopping states last only while a driver hook
// runs, so the fixture makes a HeldCall wait in the hook at a gate. The loop then lets the held
// call finish and checks that the device settles. The remaining cases cover held hooks that fail
// and a start without a driver.
enum class State { destructed, constructed, added, starting, started, stopping };
enum class Operation { add, start, stop, remove, destruct };

const char* name_of(State state) {
    switch (state) {
    case State::destructed: return "destructed";
    case State::constructed: return "constructed";
    case State::added: return "added";
    case State::starting: return "starting";
    case State::started: return "started";
    case State::stopping: return "stopping";
    }
    // The switch has no default, so a compiler can warn about an enumerator left out; this line is
    // for values outside the enumeration.
    return "?";
}

const char* name_of(Operation operation) {
    switch (operation) {
    case Operation::add: return "device_add";
    case Operation::start: return "device_start";
    case Operation::stop: return "device_stop";
    case Operation::remove: return "device_remove";
    case Operation::destruct: return "device_destruct";
    }
    return "?";
}

error_t apply(Operation operation, Device* device) {
    switch (operation) {
    case Operation::add: return device_add(device);
    case Operation::start: return device_start(device);
    case Operation::stop: return device_stop(device);
    case Operation::remove: return device_remove(device);
    case Operation::destruct: return device_destruct(device);
    }
    // No row expects this value, so an operation missing from the switch fails its row.
    return ERROR_UNDEFINED;
}

// What can be seen of a device: constructed, then the four state flags.
struct Flags {
    bool constructed = false;
    bool added = false;
    bool started = false;
    bool starting = false;
    bool stopping = false;

    bool operator==(const Flags&) const = default;
};

Flags flags_of(Device* device) {
    // Has to come first, because the flags are read through `internal`, which belongs to a
    // constructed device.
    if (!device_is_constructed(device)) return {};
    const DeviceState& state = device->internal->state;
    // The values are positional and follow the order in `Flags`, with `started` before `starting`.
    return {true, state.added, state.started, state.starting, state.stopping};
}

// doctest finds this overload by the argument's namespace and uses it to print flags when a CHECK
// fails.
doctest::String toString(const Flags& flags) {
    if (!flags.constructed) return "not constructed";
    std::string text = "constructed";
    if (flags.added) text += ", added";
    if (flags.started) text += ", started";
    if (flags.starting) text += ", starting";
    if (flags.stopping) text += ", stopping";
    // doctest::String copies the characters, so the local string may go out of scope.
    return text.c_str();
}

const Flags NOT_CONSTRUCTED {};
const Flags CONSTRUCTED {true};
const Flags ADDED {true, true};
// The third value is `started` and the fourth `starting`: a device whose start hook is running
// does not count as started yet. In the table a stop at this point therefore succeeds without a
// hook call, as it does for an added device.
const Flags STARTING {true, true, false, true};
const Flags STARTED {true, true, true};
// `started` stays set until the stop hook has succeeded. That is why the table has a start succeed
// here without a hook call and a remove refused, as for a started device.
const Flags STOPPING {true, true, true, false, true};

struct Row {
    Operation operation;
    State state;
    error_t result;
    Flags after;
    // Calls of the driver hook that the operation itself makes.
    int hook_calls;
};

// A device held in one state: its hook held open for the transient ones.
struct DeviceInState {
    // Walks the lifecycle forward and returns once the wanted state is reached, so each state is
    // set up with real calls and not by writing flags.
    explicit DeviceInState(State state) {
        REQUIRE(device_construct(&subject.device) == ERROR_NONE);
        device_set_driver(&subject.device, &driver.driver);
        // Destructed here means constructed once and torn down again, not a device that was never
        // constructed.
        if (state == State::destructed) REQUIRE(device_destruct(&subject.device) == ERROR_NONE);
        if (state == State::destructed || state == State::constructed) return;
        REQUIRE(device_add(&subject.device) == ERROR_NONE);
        if (state == State::starting) {
            // The gate must be in place before the second task starts the device, or the hook
            // would run through and the starting state would be over before the test could look at
            // it.
            subject.behaviour.start_gate = &gate;
            held.emplace(device_start, &subject.device, gate);
            // Cleared so that a hook run by a later call does not wait at the gate too. This
            // depends on HeldCall's constructor returning only after the held hook has picked up
            // the pointer.
            subject.behaviour.start_gate = nullptr;
            return;
        }
        if (state == State::added) return;
        REQUIRE(device_start(&subject.device) == ERROR_NONE);
        if (state == State::stopping) {
            subject.behaviour.stop_gate = &gate;
            held.emplace(device_stop, &subject.device, gate);
            subject.behaviour.stop_gate = nullptr;
        }
    }

    // Includes the calls made during setup, so the rows use differences. For a stop in the started
    // state the sum goes from 1 to 2, which gives the 1 in the table.
    int hook_calls() const { return subject.behaviour.start_calls + subject.behaviour.stop_calls; }

    RegisteredDriver driver {"table_driver", "test,table"};
    TestDevice subject {"table-device"};
    HookGate gate;
    // Declared last and so destroyed first, while the gate and the device that the held call uses
    // still exist. It stays empty in the four stable states.
    std::optional<HeldCall> held;
};

// clang-format off
const Row ROWS[] = {
    // A device that is no longer constructed answers instead of crashing.
    {Operation::add,      State::destructed, ERROR_INVALID_STATE, NOT_CONSTRUCTED, 0},
    {Operation::start,    State::destructed, ERROR_INVALID_STATE, NOT_CONSTRUCTED, 0},
    {Operation::stop,     State::destructed, ERROR_INVALID_STATE, NOT_CONSTRUCTED, 0},
    {Operation::remove,   State::destructed, ERROR_INVALID_STATE, NOT_CONSTRUCTED, 0},
    {Operation::destruct, State::destructed, ERROR_INVALID_STATE, NOT_CONSTRUCTED, 0},

    {Operation::add, State::constructed, ERROR_NONE,          ADDED,    0},
    {Operation::add, State::added,       ERROR_INVALID_STATE, ADDED,    0},
    {Operation::add, State::starting,    ERROR_INVALID_STATE, STARTING, 0},
    {Operation::add, State::started,     ERROR_INVALID_STATE, STARTED,  0},
    {Operation::add, State::stopping,    ERROR_INVALID_STATE, STOPPING, 0},

    {Operation::start, State::constructed, ERROR_INVALID_STATE, CONSTRUCTED, 0},
    {Operation::start, State::added,       ERROR_NONE,          STARTED,     1},
    {Operation::start, State::starting,    ERROR_RESOURCE_BUSY, STARTING,    0},
    {Operation::start, State::started,     ERROR_NONE,          STARTED,     0},
    {Operation::start, State::stopping,    ERROR_NONE,          STOPPING,    0},

    {Operation::stop, State::constructed, ERROR_INVALID_STATE, CONSTRUCTED, 0},
    {Operation::stop, State::added,       ERROR_NONE,          ADDED,       0},
    {Operation::stop, State::starting,    ERROR_NONE,          STARTING,    0},
    {Operation::stop, State::started,     ERROR_NONE,          ADDED,       1},
    {Operation::stop, State::stopping,    ERROR_RESOURCE_BUSY, STOPPING,    0},

    {Operation::remove, State::constructed, ERROR_INVALID_STATE, CONSTRUCTED, 0},
    {Operation::remove, State::added,       ERROR_NONE,          CONSTRUCTED, 0},
    // Callers do not remove a starting device; it is treated as added.
    {Operation::remove, State::starting,    ERROR_NONE,          {true, false, false, true}, 0},
    {Operation::remove, State::started,     ERROR_INVALID_STATE, STARTED,     0},
    {Operation::remove, State::stopping,    ERROR_INVALID_STATE, STOPPING,    0},

    {Operation::destruct, State::constructed, ERROR_NONE,          NOT_CONSTRUCTED, 0},
    {Operation::destruct, State::added,       ERROR_INVALID_STATE, ADDED,           0},
    {Operation::destruct, State::starting,    ERROR_INVALID_STATE, STARTING,        0},
    {Operation::destruct, State::started,     ERROR_INVALID_STATE, STARTED,         0},
    {Operation::destruct, State::stopping,    ERROR_INVALID_STATE, STOPPING,        0},
};
// clang-format on

} // namespace

TEST_CASE("device lifecycle: every operation in every state") {
    for (const Row& row : ROWS) {
        const std::string operation = name_of(row.operation);
        const std::string state = name_of(row.state);
        // All rows share the same CHECK lines, so a failure message needs these names to show
        // which row it came from.
        CAPTURE(operation);
        CAPTURE(state);
        // A new driver and device for each row keep one row's outcome from affecting the next.
        DeviceInState fixture(row.state);
        Device* device = &fixture.subject.device;
        const int calls_before = fixture.hook_calls();

        CHECK(apply(row.operation, device) == row.result);
        CHECK(flags_of(device) == row.after);
        CHECK(fixture.hook_calls() - calls_before == row.hook_calls);

        if (fixture.held) {
            // The removed starting device goes back into the registry, so
            // that the held start can complete into a consistent state.
            if (!device_is_added(device)) REQUIRE(device_add(device) == ERROR_NONE);
            // Lets the waiting hook return success and yields the result of the held device_start
            // or device_stop, which must not have been disturbed by the operation in between.
            CHECK(fixture.held->finish(ERROR_NONE) == ERROR_NONE);
            // A held start ends in STARTED and a held stop in ADDED, with both transient flags
            // cleared.
            CHECK(flags_of(device) == (row.state == State::starting ? STARTED : ADDED));
            // The held call's hook was already counted; the second caller ran none.
            CHECK(fixture.hook_calls() - calls_before == 0);
        }
    }
}

TEST_CASE("device lifecycle: a held hook that fails returns the device to its stable state") {
    SUBCASE("start") {
        DeviceInState fixture(State::starting);
        // Whatever error the hook returns, the caller sees ERROR_RESOURCE; the stop case below
        // uses a different hook error to the same effect.
        CHECK(fixture.held->finish(ERROR_NOT_SUPPORTED) == ERROR_RESOURCE);
        CHECK(flags_of(&fixture.subject.device) == ADDED);
    }
    SUBCASE("stop") {
        DeviceInState fixture(State::stopping);
        CHECK(fixture.held->finish(ERROR_TIMEOUT) == ERROR_RESOURCE);
        // A failed stop leaves the device started, so the stop can be tried again.
        CHECK(flags_of(&fixture.subject.device) == STARTED);
    }
}

TEST_CASE("device lifecycle: an added device without a driver cannot start") {
    TestDevice device("driverless");
    REQUIRE(device_construct(&device.device) == ERROR_NONE);
    REQUIRE(device_add(&device.device) == ERROR_NONE);
    // A missing driver is a wrong state, unlike a failing hook, which gives ERROR_RESOURCE.
    CHECK(device_start(&device.device) == ERROR_INVALID_STATE);
    // The refused start must not leave `starting` set, or later starts would be answered as busy.
    CHECK(flags_of(&device.device) == ADDED);
}
