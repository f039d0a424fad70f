// Battery sense: the millivolt and percentage arithmetic, the properties the
// child answers, and the child's life tied to its parent's.
#include "fake_adc.h"

#include "allocation_failure.h"
#include "nimbra/device_types/power_supply.h"
#include "nimbra/drivers/battery_sense.h"
#include "nimbra/device_listener.h"
#include "support/fatal_check_result.h"
#include "support/program_runner.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using nimbra::test::DeviceWith;
using nimbra::test::FakeAdc;
using nimbra::test::use_fake_and_kernel_drivers;

namespace {

const char* CHILD_NAME = "battery-sense-power-supply";

// The child, found by name (the reference is given back at once).
Device* find_child() {
    Device* child = nullptr;
    if (device_get_by_name(CHILD_NAME, &child) != ERROR_NONE) return nullptr;
    // A reference kept here would make the parent's stop fail with ERROR_RESOURCE_BUSY. The
    // returned pointer is therefore borrowed and good only while the child exists.
    device_put(child);
    return child;
}

// A started ADC with a started battery-sense device on top of it. The drivers must be registered
// before one is built, which is why the tests call use_fake_and_kernel_drivers first. The ADC is
// declared before `sense`, whose config points at it, so it is constructed earlier and destroyed
// later. `child` is borrowed and goes stale once the parent stops.
struct Battery {
    Battery() {
        REQUIRE(adc.start() == ERROR_NONE);
        REQUIRE(sense.start("battery-sense") == ERROR_NONE);
        child = find_child();
        REQUIRE(child != nullptr);
    }
    FakeAdc adc {"adc0"};
    // Channel 6, a reference of 3300 mV and a ratio of 2000 per mille, which doubles the measured
    // voltage.
    DeviceWith<BatterySenseConfig> sense {"battery", {{&adc.device, 6}, 3300, 2000}};
    Device* child = nullptr;
};

} // namespace

TEST_SUITE("battery sense") {

TEST_CASE("millivolts and state of charge from the raw reading") {
    REQUIRE(use_fake_and_kernel_drivers());
    Battery battery;
    // The expected values follow raw * reference / 4095 * ratio / 1000, cut to whole millivolts:
    // 2482 * 3300 / 4095 is 2000.1, doubled 4000. The percentage is (millivolts - 3200) / 10, cut
    // to a whole number and held between 0 and 100, so 4000 gives 80 and 3209 still gives 0. In
    // the first saturating row the plain product of the three inputs needs about 76 bits, more
    // than a 64-bit integer holds.
    const struct {
        int32_t raw;
        uint32_t reference_mv;
        uint32_t ratio_per_mille;
        int32_t millivolts;
        int32_t percent;
    } cases[] = {
        {2482, 3300, 2000, 4000, 80},
        {4095, 3300, 1000, 3300, 10},
        // With a reference of 4095 mV and a ratio of 1000 the reading is the voltage.
        {3200, 4095, 1000, 3200, 0},
        {3209, 4095, 1000, 3209, 0},
        {3210, 4095, 1000, 3210, 1},
        {4199, 4095, 1000, 4199, 99},
        {4200, 4095, 1000, 4200, 100},
        {0, 4095, 1000, 0, 0},
        {-100, 4095, 1000, -100, 0},
        {4095, 0, 2000, 0, 0},
        {4095, 3300, 0, 0, 0},
        // Extremes saturate at the int32 range instead of wrapping.
        {4095, UINT32_MAX, UINT32_MAX, INT32_MAX, 100},
        {INT32_MAX, UINT32_MAX, 1000, INT32_MAX, 100},
        {INT32_MIN, UINT32_MAX, 1000, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        CAPTURE(c.raw);
        CAPTURE(c.reference_mv);
        CAPTURE(c.ratio_per_mille);
        // The configs change while both devices are running, so the rows pass only if the driver
        // reads its config at each property read and keeps no copy from its start.
        battery.adc.config.raw = c.raw;
        battery.sense.config.reference_mv = c.reference_mv;
        battery.sense.config.ratio_per_mille = c.ratio_per_mille;
        // No row expects -1, so a read that reports success without writing a value is caught.
        int32_t millivolts = -1;
        int32_t percent = -1;
        CHECK(power_supply_get_property(battery.child, POWER_SUPPLY_PROPERTY_VOLTAGE, &millivolts) == ERROR_NONE);
        CHECK(power_supply_get_property(battery.child, POWER_SUPPLY_PROPERTY_CAPACITY, &percent) == ERROR_NONE);
        CHECK(millivolts == c.millivolts);
        CHECK(percent == c.percent);
    }
    // Each read is a fresh conversion of the configured channel, waiting without limit.
    CHECK(battery.adc.config.read_calls == 2 * static_cast<int>(std::size(cases)));
    CHECK(battery.adc.config.last_channel == 6);
    CHECK(battery.adc.config.last_timeout == portMAX_DELAY);
}

TEST_CASE("only voltage and capacity are answered, and a failing ADC writes nothing") {
    REQUIRE(use_fake_and_kernel_drivers());
    Battery battery;
    for (PowerSupplyProperty property : {0, 1, 4}) {
        CAPTURE(property);
        // A recognizable value that must survive: a refused or failed read may not touch the
        // caller's variable.
        int32_t value = 77;
        CHECK_FALSE(power_supply_supports_property(battery.child, property));
        CHECK(power_supply_get_property(battery.child, property, &value) == ERROR_NOT_SUPPORTED);
        CHECK(value == 77);
    }
    // The refusals above must come before any conversion is started.
    CHECK(battery.adc.config.read_calls == 0);
    CHECK(power_supply_supports_property(battery.child, POWER_SUPPLY_PROPERTY_VOLTAGE));
    CHECK(power_supply_supports_property(battery.child, POWER_SUPPLY_PROPERTY_CAPACITY));

    // From here every conversion fails, and the ADC's own error has to reach the caller unchanged.
    battery.adc.config.read_result = ERROR_TIMEOUT;
    for (PowerSupplyProperty property : {POWER_SUPPLY_PROPERTY_VOLTAGE, POWER_SUPPLY_PROPERTY_CAPACITY}) {
        int32_t value = 77;
        CHECK(power_supply_get_property(battery.child, property, &value) == ERROR_TIMEOUT);
        CHECK(value == 77);
    }

    // The ADC is still set to fail with ERROR_TIMEOUT, so getting ERROR_NOT_SUPPORTED shows that
    // these answers do not depend on a reading.
    CHECK_FALSE(power_supply_supports_charge_control(battery.child));
    CHECK(power_supply_set_allowed_to_charge(battery.child, true) == ERROR_NOT_SUPPORTED);
    CHECK(power_supply_set_quick_charge_enabled(battery.child, true) == ERROR_NOT_SUPPORTED);
    CHECK(power_supply_power_off(battery.child) == ERROR_NOT_SUPPORTED);
}

TEST_CASE("the power-supply child lives exactly as long as its started parent") {
    REQUIRE(use_fake_and_kernel_drivers());
    Battery battery;
    CHECK(device_get_parent(battery.child) == &battery.sense.device);
    CHECK(device_is_ready(battery.child));
    CHECK(device_get_type(battery.child) == &POWER_SUPPLY_TYPE);
    CHECK(device_get_child_count(&battery.sense.device) == 1);
    Device* supply = nullptr;
    REQUIRE(device_get_first_active_by_type(&POWER_SUPPLY_TYPE, &supply) == ERROR_NONE);
    // The lookup took a reference, which has to go back before the parent's stop below or that
    // stop would be refused. The comparison after it uses only the pointer's value.
    device_put(supply);
    CHECK(supply == battery.child);

    REQUIRE(device_stop(&battery.sense.device) == ERROR_NONE);
    // From here on `battery.child` may point at a device that is gone, so the checks use lookups
    // and the parent instead.
    CHECK(find_child() == nullptr);
    CHECK(device_get_child_count(&battery.sense.device) == 0);
    CHECK_FALSE(device_exists_of_type(&POWER_SUPPLY_TYPE));

    REQUIRE(device_start(&battery.sense.device) == ERROR_NONE);
    // The restart creates a new child, possibly at another address, so it is not compared with
    // `battery.child`.
    CHECK(find_child() != nullptr);
}

TEST_CASE("a child that cannot be created or started fails the parent's start and leaves nothing") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeAdc adc("adc0");
    REQUIRE(adc.start() == ERROR_NONE);
    DeviceWith<BatterySenseConfig> sense("battery", {{&adc.device, 0}, 3300, 2000});
    // Added but not started, so that each subcase can make the first start fail. doctest runs the
    // test case again from the top for each subcase, which gives each its own devices.
    REQUIRE(device_construct_add(&sense.device, "battery-sense") == ERROR_NONE);

    SUBCASE("the child cannot start") {
        // A driver without its private state refuses to bind, so the child's start fails.
        DriverInternal* saved = battery_sense_power_supply_driver.internal;
        battery_sense_power_supply_driver.internal = nullptr;
        // Called directly first to see the driver's own result, then through device_start to see
        // what a caller gets. The second call also needs the first to have cleaned up after
        // itself.
        const error_t hook_result = battery_sense_driver.start_device(&sense.device);
        const error_t start_result = device_start(&sense.device);
        // Restored before any check, so that a failing one cannot leave the shared driver unusable
        // for the tests that follow.
        battery_sense_power_supply_driver.internal = saved;
        // The child's device_start reports its refused bind as ERROR_RESOURCE.
        CHECK(hook_result == ERROR_RESOURCE);
        CHECK(start_result == ERROR_RESOURCE);
        CHECK_FALSE(device_is_ready(&sense.device));
    }
    SUBCASE("an allocation fails") {
        // The parent's record, the child's record, the child's private state.
        for (int skip : {0, 1, 2}) {
            CAPTURE(skip);
            error_t result = ERROR_NONE;
            {
                // Lets `skip` allocations through and fails the next: with 1 the parent's record
                // is allocated and the child's record is not. The inner block ends the failure
                // before the checks, which may allocate themselves.
                nimbra::test::FailNothrowAllocation fail(skip);
                result = battery_sense_driver.start_device(&sense.device);
            }
            // The rounds share one device, so each must undo what it had already built before the
            // next begins.
            CHECK(result == ERROR_OUT_OF_MEMORY);
            CHECK(find_child() == nullptr);
        }
    }
    // Runs after either subcase. The final start, with the cause of the failure gone, shows that
    // the parent is still usable.
    CHECK(find_child() == nullptr);
    CHECK(device_get_child_count(&sense.device) == 0);
    CHECK(device_get_driver_data(&sense.device) == nullptr);
    CHECK(device_start(&sense.device) == ERROR_NONE);
}

TEST_CASE("a child that was taken down by someone else when the parent stops ends the process") {
    // One way of interfering with the child, and the text of the fatal check that must then end
    // the process.
    struct Case {
        const char* name;
        std::function<void(Device* child)> interfere;
        const char* condition;
    };
    const Case cases[] = {
        {"the child was removed by someone else",
         [](Device* child) {
             REQUIRE(device_stop(child) == ERROR_NONE);
             REQUIRE(device_remove(child) == ERROR_NONE);
         },
         "device_stop(child) == 0"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // The fatal check ends the whole process, so the scenario runs in a child process and the
        // test inspects how that one ended.
        const nimbra::test::ChildResult child = nimbra::test::run_in_child([&c] {
            REQUIRE(use_fake_and_kernel_drivers());
            Battery battery;
            c.interfere(battery.child);
            // The parent still holds its pointer to the removed child. Stopping the child is the
            // step that fails, hence the expected condition "device_stop(child) == 0".
            device_stop(&battery.sense.device);
        });
        nimbra::test::check_ended_by_fatal_check(child, c.condition);
    }
}

// What a child process saw, as the "@" lines it wrote, without the "@".
std::vector<std::string> facts_of(const nimbra::test::ChildResult& child) {
    // The mark separates these lines from anything else the child process prints, such as log
    // output, so the tests can compare the complete list of facts.
    std::vector<std::string> facts;
    for (const std::string& line : nimbra::test::split_lines(child.out)) {
        if (line.starts_with("@")) facts.push_back(line.substr(1));
    }
    return facts;
}

// The parent's stop, then what is left of parent and child, as one fact line.
void report_stop(const char* label, Battery& battery) {
    // The stop comes first and everything else is read afterwards, so the line shows the state
    // that the stop left behind.
    const error_t result = device_stop(&battery.sense.device);
    int32_t millivolts = 0;
    // Compares addresses without following `battery.child`, which may be stale after a successful
    // stop. The later reads go through that pointer only when the child was found; otherwise the
    // line reports ERROR_NOT_FOUND, not ready and 0 mV.
    const bool child_listed = find_child() == battery.child;
    const error_t read =
        child_listed ? power_supply_get_property(battery.child, POWER_SUPPLY_PROPERTY_VOLTAGE, &millivolts)
                     : ERROR_NOT_FOUND;
    std::printf("@%s: stop=%d parent_ready=%d child_listed=%d child_ready=%d read=%d mv=%d\n", label, result,
                device_is_ready(&battery.sense.device), child_listed, child_listed && device_is_ready(battery.child),
                read, millivolts);
}

// Takes a reference to the battery's child when it hears that the child stopped.
void take_child_on_stop(Device* device, DeviceEvent event, void* taken) {
    // The listener also hears about other devices, the parent among them, so it filters by event
    // and name.
    if (event != DEVICE_EVENT_STOPPED || std::strcmp(device->name, CHILD_NAME) != 0) return;
    // Takes one reference at most, so that a single device_put gives everything back.
    if (*static_cast<Device**>(taken) != nullptr) return;
    // The pointer is stored only when the reference was granted, so a non-null value means there
    // is one to give back.
    if (device_get(device) == ERROR_NONE) *static_cast<Device**>(taken) = device;
}

TEST_CASE("a reference to the child refuses the parent's stop, which goes through after the last put") {
    // In a child process: before, the held reference ended the process in
    // the fatal check "device_destruct(child) == 0".
    const std::string busy = "stop=" + std::to_string(ERROR_RESOURCE_BUSY) +
                             " parent_ready=1 child_listed=1 child_ready=1 read=0 mv=4000";
    const std::string done = "stop=0 parent_ready=0 child_listed=0 child_ready=0 read=" +
                             std::to_string(ERROR_NOT_FOUND) + " mv=0";

    SUBCASE("a reference held before the stop") {
        const nimbra::test::ChildResult child = nimbra::test::run_in_child([] {
            REQUIRE(use_fake_and_kernel_drivers());
            Battery battery;
            battery.adc.config.raw = 2482;
            Device* supply = nullptr;
            REQUIRE(device_get_first_active_by_type(&POWER_SUPPLY_TYPE, &supply) == ERROR_NONE);
            // The lookup already gave one reference and this adds a second, so the stop must be
            // refused twice, once before and once after the first put.
            REQUIRE(device_get(supply) == ERROR_NONE);
            report_stop("two held", battery);
            device_put(supply);
            report_stop("one held", battery);
            device_put(supply);
            report_stop("none held", battery);
        });
        INFO(child.out);
        CHECK(child.exited);
        CHECK(child.exit_code == 0);
        CHECK(facts_of(child) == std::vector<std::string> {"two held: " + busy, "one held: " + busy,
                                                           "none held: " + done});
    }
    SUBCASE("a reference taken while the child is being taken down") {
        // A listener hears the child stop and takes a reference before it is destructed.
        const nimbra::test::ChildResult child = nimbra::test::run_in_child([] {
            REQUIRE(use_fake_and_kernel_drivers());
            Battery battery;
            battery.adc.config.raw = 2482;
            static Device* taken = nullptr;
            // Added after the battery has started, so it is in place for the stop that follows.
            device_listener_add(take_child_on_stop, &taken);
            // The child has already stopped when the reference appears. The expected line still
            // says child_ready=1, so the parent's stop has to bring the child back up before it
            // returns busy.
            report_stop("taken", battery);
            // Removed so that the second stop runs without anyone reaching for the child.
            device_listener_remove(take_child_on_stop);
            std::printf("@taken=%d\n", taken == battery.child);
            // Gives back the one reference that held up the stop, so the next one can go through.
            if (taken != nullptr) device_put(taken);
            report_stop("given back", battery);
        });
        INFO(child.out);
        CHECK(child.exited);
        CHECK(child.exit_code == 0);
        CHECK(facts_of(child) == std::vector<std::string> {"taken: " + busy, "taken=1", "given back: " + done});
    }
}

} // TEST_SUITE
