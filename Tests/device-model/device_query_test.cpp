// Device queries over an empty registry and over a mixed population of typed,
// untyped, driverless and started devices.
#include "support/test_driver.h"

#include "device_internal.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using namespace nimbra::test;

namespace {

// Fills the registry with six devices that differ in type, driver, name and state, then compares
// what the walks and lookups return with the expected names. Walks collect names through a visitor
// and its context pointer; lookups go through one helper that also checks the reference count and
// gives the reference back. Types are told apart by the address of these constants, which is what
// the queries are given. The last case keeps a looked-up reference on purpose, to show what it
// blocks.
const DeviceType sensor_type {"sensor"};
const DeviceType radio_type {"radio"};
const DeviceType absent_type {"absent"};

using Names = std::vector<std::string>;

// Visits up to `limit` devices, recording their names.
struct Visits {
    Names names;
    size_t limit = SIZE_MAX;
};

// The limit is tested after the name is recorded. With a limit of 2 the first visit compares 1 < 2
// and goes on, the second compares 2 < 2 and stops the walk. A limit of 0 would still record one
// device.
bool visit(Device* device, void* context) {
    auto* visits = static_cast<Visits*>(context);
    // A std::string must not be built from a null pointer, so a nameless device gets a visible
    // placeholder.
    visits->names.push_back(device->name != nullptr ? device->name : "(null)");
    return visits->names.size() < visits->limit;
}

Names every_device(size_t limit = SIZE_MAX) {
    Visits visits {{}, limit};
    device_for_each(&visits, visit);
    return visits.names;
}

Names devices_of(const DeviceType* type, size_t limit = SIZE_MAX) {
    Visits visits {{}, limit};
    device_for_each_of_type(type, &visits, visit);
    return visits.names;
}

Device untouched {};

// Runs a lookup and gives its reference back. Returns the name found, or ""
// after checking that nothing was found and `out` was left alone.
template <typename Key>
std::string look_up(error_t (*lookup)(Key, Device**), Key key) {
    // Starts at a known address instead of null, so that a failed lookup which writes null to
    // `out` is noticed as well.
    Device* out = &untouched;
    const error_t result = lookup(key, &out);
    if (result != ERROR_NONE) {
        CHECK(result == ERROR_NOT_FOUND);
        CHECK(out == &untouched);
        return "";
    }
    // The lookup's reference is the only one.
    CHECK(out->internal->ref_count == 1);
    device_put(out);
    // The name is still readable after the put, because the device is an object of the calling
    // test and not owned by the reference.
    return out->name;
}

// Added in this order: a typed device left stopped, a typed started one,
// an untyped started one, one without a driver, a stopped radio, and a
// typed one without a name.
struct Population {
    // The body runs after all members below are initialised, so the drivers are already registered
    // when the compatible strings are resolved.
    Population() {
        REQUIRE(device_construct_add(&sensor_a.device, "test,sensor-q") == ERROR_NONE);
        REQUIRE(device_construct_add_start(&sensor_b.device, "test,sensor-q") == ERROR_NONE);
        REQUIRE(device_construct_add_start(&plain.device, "test,plain-q") == ERROR_NONE);
        // Built without a compatible string, so no driver is ever set for it.
        REQUIRE(device_construct(&bare.device) == ERROR_NONE);
        REQUIRE(device_add(&bare.device) == ERROR_NONE);
        REQUIRE(device_construct_add(&radio.device, "test,radio-q") == ERROR_NONE);
        REQUIRE(device_construct_add(&nameless.device, "test,sensor-q") == ERROR_NONE);
    }

    // The drivers are declared before the devices, so they are destroyed after them.
    RegisteredDriver sensor_driver {"sensor_q", "test,sensor-q", &sensor_type};
    RegisteredDriver radio_driver {"radio_q", "test,radio-q", &radio_type};
    RegisteredDriver plain_driver {"plain_q", "test,plain-q"};
    TestDevice sensor_a {"sensor-a"};
    TestDevice sensor_b {"sensor-b"};
    TestDevice plain {"plain"};
    TestDevice bare {"bare"};
    TestDevice radio {"radio"};
    TestDevice nameless {nullptr};
};

} // namespace

TEST_CASE("device queries over an empty registry find nothing") {
    // The registry is shared by the whole process, so this holds only if other tests leave no
    // device added.
    CHECK(every_device().empty());
    CHECK(devices_of(&sensor_type).empty());
    CHECK(devices_of(nullptr).empty());
    CHECK_FALSE(device_exists_of_type(&sensor_type));
    CHECK_FALSE(device_has_active_by_type(&sensor_type));
    CHECK(look_up(device_get_by_name, "anything") == "");
    CHECK(look_up(device_get_first_by_type, &sensor_type) == "");
    CHECK(look_up(device_get_first_active_by_type, &sensor_type) == "");
    CHECK(look_up(device_get_first_by_compatible, "test,sensor-q") == "");
}

TEST_CASE("device walks: order of adding, type filter, early stop") {
    Population population;

    CHECK(every_device() == Names {"sensor-a", "sensor-b", "plain", "bare", "radio", "(null)"});
    // The type filter does not look at names, so the nameless sensor is listed too.
    CHECK(devices_of(&sensor_type) == Names {"sensor-a", "sensor-b", "(null)"});
    CHECK(devices_of(&radio_type) == Names {"radio"});
    CHECK(devices_of(&absent_type).empty());
    // A driver without a type matches the null type; a device without a driver matches none.
    CHECK(devices_of(nullptr) == Names {"plain"});

    CHECK(every_device(1) == Names {"sensor-a"});
    CHECK(every_device(2) == Names {"sensor-a", "sensor-b"});
    CHECK(devices_of(&sensor_type, 1) == Names {"sensor-a"});
}

TEST_CASE("device type queries: existing and active") {
    Population population;

    CHECK(device_exists_of_type(&sensor_type));
    CHECK(device_exists_of_type(&radio_type));
    CHECK_FALSE(device_exists_of_type(&absent_type));
    CHECK(device_has_active_by_type(&sensor_type));
    // The radio is added but not started: it exists by type, yet does not count as active.
    CHECK_FALSE(device_has_active_by_type(&radio_type));

    CHECK(look_up(device_get_first_by_type, &sensor_type) == "sensor-a");
    // sensor-a was added earlier but is stopped, so the active lookup passes over it and settles
    // on sensor-b.
    CHECK(look_up(device_get_first_active_by_type, &sensor_type) == "sensor-b");
    CHECK(look_up(device_get_first_by_type, &radio_type) == "radio");
    CHECK(look_up(device_get_first_active_by_type, &radio_type) == "");
    CHECK(look_up(device_get_first_by_type, &absent_type) == "");

    // Stopping the one started sensor empties the active queries, while the type still exists
    // because all three sensors stay registered.
    REQUIRE(device_stop(&population.sensor_b.device) == ERROR_NONE);
    CHECK(look_up(device_get_first_active_by_type, &sensor_type) == "");
    CHECK_FALSE(device_has_active_by_type(&sensor_type));
    CHECK(device_exists_of_type(&sensor_type));
}

TEST_CASE("device_get_by_name: exact names, nameless devices skipped") {
    Population population;

    CHECK(look_up(device_get_by_name, "sensor-b") == "sensor-b");
    CHECK(look_up(device_get_by_name, "bare") == "bare");
    // Case, a mere prefix and a trailing blank each prevent a match.
    CHECK(look_up(device_get_by_name, "Sensor-B") == "");
    CHECK(look_up(device_get_by_name, "sensor") == "");
    CHECK(look_up(device_get_by_name, "sensor-b ") == "");
    CHECK(look_up(device_get_by_name, "") == "");
    // The cast is needed for template deduction: a bare nullptr would give `Key` a type that
    // differs from the lookup's parameter.
    CHECK(look_up(device_get_by_name, static_cast<const char*>(nullptr)) == "");
}

TEST_CASE("device_get_first_by_compatible matches the bound driver's list") {
    Population population;
    // The list of compatible strings ends with a null pointer.
    const char* const aliases[] = {"test,alias-a", "test,alias-b", nullptr};
    Driver alias_driver {};
    alias_driver.name = "alias_q";
    alias_driver.compatible = aliases;
    alias_driver.owner = &test_owner_module;
    REQUIRE(driver_construct_add(&alias_driver) == ERROR_NONE);
    {
        // The inner block ends this device's lifetime before its driver is removed and destructed
        // below.
        TestDevice aliased("aliased");
        REQUIRE(device_construct_add(&aliased.device, "test,alias-a") == ERROR_NONE);

        // Three devices have this driver; the one added first is returned.
        CHECK(look_up(device_get_first_by_compatible, "test,sensor-q") == "sensor-a");
        CHECK(look_up(device_get_first_by_compatible, "test,plain-q") == "plain");
        // The device was created with alias-a and is still found by alias-b, since the lookup
        // compares against its driver's whole list and not the string used at creation.
        CHECK(look_up(device_get_first_by_compatible, "test,alias-b") == "aliased");
        CHECK(look_up(device_get_first_by_compatible, "test,none") == "");
        CHECK(look_up(device_get_first_by_compatible, static_cast<const char*>(nullptr)) == "");
    }
    CHECK(driver_remove_destruct(&alias_driver) == ERROR_NONE);
}

TEST_CASE("a device found by a lookup cannot be destructed until it is put back") {
    RegisteredDriver driver("held_q", "test,held-q");
    TestDevice device("held-device");
    REQUIRE(device_construct_add_start(&device.device, "test,held-q") == ERROR_NONE);

    Device* found = nullptr;
    REQUIRE(device_get_by_name("held-device", &found) == ERROR_NONE);
    REQUIRE(found == &device.device);
    // The reference does not keep the device from stopping or leaving the registry.
    CHECK(device_stop(found) == ERROR_NONE);
    CHECK(device_remove(found) == ERROR_NONE);
    // The device is stopped and out of the registry by now, so the reference is the one thing left
    // that can refuse the destruct.
    CHECK(device_destruct(found) == ERROR_RESOURCE_BUSY);
    device_put(found);
    CHECK(device_destruct(found) == ERROR_NONE);
}
