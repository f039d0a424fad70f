// Device lifecycle: log lines, the construct-and-add forms and their failure
// paths, hooks that call back into the kernel, and the accessors.
#include "allocation_failure.h"
#include "support/log_capture.h"
#include "support/test_driver.h"

#include "device_internal.h"
#include "driver_internal.h"

#include "child_process.h"
#include "program_runner.h"
#include "nimbra/device_types/backlight.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace nimbra::test;

namespace {

// Any lookup error counts as not registered. A successful lookup is paired with device_put, so
// that asking the question keeps no hold on the device that a later removal or destruction could
// run into.
bool is_registered(const char* name) {
    Device* found = nullptr;
    if (device_get_by_name(name, &found) != ERROR_NONE) return false;
    device_put(found);
    return true;
}

} // namespace

TEST_CASE("device lifecycle: log lines of a full cycle and of refused operations") {
    RegisteredDriver driver("cycle_driver", "test,cycle");
    TestDevice device("cycle-device");
    Device* subject = &device.device;

    // Seven calls give six lines, because device_set_driver logs none. The driver is set before
    // the start, which needs one, and the teardown undoes the steps in reverse order.
    const auto cycle = log_of("device", [&] {
        device_construct(subject);
        device_set_driver(subject, &driver.driver);
        device_add(subject);
        device_start(subject);
        device_stop(subject);
        device_remove(subject);
        device_destruct(subject);
    });
    CHECK(cycle == std::vector<LogLine> {
                       {'D', "device", "construct cycle-device"},
                       {'D', "device", "add cycle-device"},
                       {'I', "device", "start cycle-device"},
                       {'I', "device", "stop cycle-device"},
                       {'D', "device", "remove cycle-device"},
                       {'D', "device", "destruct cycle-device"},
                   });

    // Refused: add, start and stop still log their line; destruct logs only on success.
    REQUIRE(device_construct(subject) == ERROR_NONE);
    device_set_driver(subject, &driver.driver);
    REQUIRE(device_add(subject) == ERROR_NONE);
    REQUIRE(device_start(subject) == ERROR_NONE);
    // The results start as ERROR_UNDEFINED, which no check below expects, so a call that never ran
    // cannot pass for a refusal.
    error_t add_result = ERROR_UNDEFINED;
    error_t remove_result = ERROR_UNDEFINED;
    error_t destruct_result = ERROR_UNDEFINED;
    // The device is already added and still started, so all three calls are out of order: it
    // cannot be added twice, nor removed or destructed while it runs. Three calls leave two lines.
    const auto refused = log_of("device", [&] {
        add_result = device_add(subject);
        remove_result = device_remove(subject);
        destruct_result = device_destruct(subject);
    });
    CHECK(add_result == ERROR_INVALID_STATE);
    CHECK(remove_result == ERROR_INVALID_STATE);
    CHECK(destruct_result == ERROR_INVALID_STATE);
    CHECK(refused == std::vector<LogLine> {
                         {'D', "device", "add cycle-device"},
                         {'D', "device", "remove cycle-device"},
                     });
}

TEST_CASE("device_construct_add: success and failures leave nothing behind") {
    // doctest runs the test case again from the top for each SUBCASE, so every one gets a newly
    // registered driver and its own device.
    RegisteredDriver driver("found_driver", "test,found");

    SUBCASE("a driver is found: constructed, added, not started") {
        TestDevice device("found-device");
        CHECK(device_construct_add(&device.device, "test,found") == ERROR_NONE);
        CHECK(device_get_driver(&device.device) == &driver.driver);
        CHECK(device_is_added(&device.device));
        CHECK_FALSE(device_is_ready(&device.device));
        CHECK(device.behaviour.start_calls == 0);
        CHECK(is_registered("found-device"));
    }
    SUBCASE("no driver lists the compatible string") {
        TestDevice device("lonely");
        error_t result = ERROR_UNDEFINED;
        const auto lines = log_of("device", [&] { result = device_construct_add(&device.device, "test,none"); });
        CHECK(result == ERROR_RESOURCE);
        // There is no construct line in front of the error: the missing driver has to be noticed
        // before construction, not after a construction that is then undone.
        CHECK(lines == std::vector<LogLine> {{'E', "device", "Can't find driver 'test,none' for device 'lonely'"}});
        CHECK_FALSE(device_is_constructed(&device.device));
        CHECK_FALSE(is_registered("lonely"));
    }
    SUBCASE("the private state cannot be allocated") {
        TestDevice device("starved");
        error_t result = ERROR_UNDEFINED;
        int refused = 0;
        const auto lines = log_of("device", [&] {
            // The injection lasts only for this lambda. The count is copied out while the object
            // still exists, and the expected value of 1 shows that the failure came from the
            // refused allocation and that no second attempt followed.
            FailNothrowAllocation failing;
            result = device_construct_add(&device.device, "test,found");
            refused = failing.refused_count();
        });
        CHECK(refused == 1);
        CHECK(result == ERROR_OUT_OF_MEMORY);
        // The construct line is absent here too, although the driver was found: it may be logged
        // only once the private state has been allocated.
        CHECK(lines == std::vector<LogLine> {{'E', "device", "Failed to construct device starved: out of memory"}});
        CHECK_FALSE(device_is_constructed(&device.device));
        CHECK_FALSE(is_registered("starved"));
    }
}

TEST_CASE("constructing a constructed device is refused and changes nothing") {
    // In a child: before the refusal a second construction left a stale
    // registry entry behind, and the lookup after the teardown crashed.
    const ChildResult child = run_in_child([] {
        RegisteredDriver driver("twice_driver", "test,twice", &BACKLIGHT_TYPE);
        TestDevice device("twice-device");
        Device* subject = &device.device;
        // Facts are printed with a leading @ so that the parent can tell them from whatever else
        // the child writes to standard output.
        std::printf("@first=%d\n", device_construct_add_start(subject, "test,twice"));
        // Kept for comparison after the refusals: a construction that replaced the private state
        // would leave a different pointer in the device.
        DeviceInternal* const internal = subject->internal;
        std::printf("@construct=%d\n", device_construct(subject));
        std::printf("@construct_add=%d\n", device_construct_add(subject, "test,twice"));
        std::printf("@construct_add_start=%d\n", device_construct_add_start(subject, "test,twice"));
        std::printf("@unchanged=%d ready=%d starts=%d\n", subject->internal == internal, device_is_ready(subject),
                    device.behaviour.start_calls);
        // Counts the registry entries. A count of 2 would mean that one of the refused calls had
        // registered the device again.
        int listed = 0;
        device_for_each(&listed, [](Device*, void* context) {
            ++*static_cast<int*>(context);
            return true;
        });
        std::printf("@listed=%d\n", listed);
        // Stop and remove are statements of their own because C++ does not fix the order in which
        // function arguments are evaluated. Only destruct, which must come last, is called inside
        // the printf.
        const error_t stopped = device_stop(subject);
        const error_t removed = device_remove(subject);
        std::printf("@teardown=%d,%d,%d\n", stopped, removed, device_destruct(subject));
        Device* found = nullptr;
        // The lookup goes by the type that the driver gave the device, so an entry left in the
        // registry would show up here instead of ERROR_NOT_FOUND.
        std::printf("@lookup=%d\n", device_get_first_by_type(&BACKLIGHT_TYPE, &found));
    });
    INFO(child.out);
    CHECK(child.exited);
    CHECK(child.exit_code == 0);
    const std::string refused = std::to_string(ERROR_INVALID_STATE);
    std::vector<std::string> facts;
    for (const std::string& line : split_lines(child.out)) {
        // Drops the marker: "@first=0" becomes "first=0", and lines without it are ignored.
        if (line.starts_with("@")) facts.push_back(line.substr(1));
    }
    // The list is exact, order included. "starts=1" is the first call's start alone, so none of
    // the three refused constructions reached the start hook.
    CHECK(facts == std::vector<std::string> {"first=0", "construct=" + refused, "construct_add=" + refused,
                                             "construct_add_start=" + refused, "unchanged=1 ready=1 starts=1",
                                             "listed=1", "teardown=0,0,0",
                                             "lookup=" + std::to_string(ERROR_NOT_FOUND)});
    // The refusals are logged by the two combined forms.
    CHECK(child.out.find("Failed to construct device twice-device: invalid state") != std::string::npos);
}

TEST_CASE("device_construct_add_start: success and failures leave nothing behind") {
    RegisteredDriver driver("start_driver", "test,start");

    SUBCASE("started and bound") {
        TestDevice device("started-device");
        CHECK(device_construct_add_start(&device.device, "test,start") == ERROR_NONE);
        CHECK(device_is_ready(&device.device));
        CHECK(device.behaviour.start_calls == 1);
        // The driver counts the started device as one binding; the failing start below has to
        // leave this count at 0.
        CHECK(driver.driver.internal->bind_count == 1);
    }
    SUBCASE("the driver's start hook fails") {
        TestDevice device("refused-device");
        device.behaviour.start_result = ERROR_NOT_SUPPORTED;
        error_t result = ERROR_UNDEFINED;
        const auto lines = log_of("device", [&] { result = device_construct_add_start(&device.device, "test,start"); });
        // The hook's own ERROR_NOT_SUPPORTED does not reach the caller, which sees ERROR_RESOURCE.
        CHECK(result == ERROR_RESOURCE);
        // After the failed start the earlier steps are undone in reverse: remove, then destruct.
        // No stop line appears, because the device never counted as started.
        CHECK(lines == std::vector<LogLine> {
                           {'D', "device", "construct refused-device"},
                           {'D', "device", "add refused-device"},
                           {'I', "device", "start refused-device"},
                           {'E', "device", "Failed to start device refused-device: resource"},
                           {'D', "device", "remove refused-device"},
                           {'D', "device", "destruct refused-device"},
                       });
        CHECK_FALSE(device_is_constructed(&device.device));
        CHECK_FALSE(is_registered("refused-device"));
        CHECK(driver.driver.internal->bind_count == 0);
    }
    SUBCASE("no driver: the construct-and-add failure is passed on unchanged") {
        TestDevice device("unmatched-device");
        error_t result = ERROR_UNDEFINED;
        const auto lines = log_of("device", [&] { result = device_construct_add_start(&device.device, "test,none"); });
        CHECK(result == ERROR_RESOURCE);
        // The inner form has already logged the reason, so the outer one must not add a "Failed to
        // start" line.
        CHECK(lines == std::vector<LogLine> {{'E', "device", "Can't find driver 'test,none' for device 'unmatched-device'"}});
        CHECK_FALSE(device_is_constructed(&device.device));
    }
}

TEST_CASE("device_start: a failing start hook leaves the device added and can be retried") {
    RegisteredDriver driver("retry_driver", "test,retry");
    TestDevice device("retry-device");
    REQUIRE(device_construct_add(&device.device, "test,retry") == ERROR_NONE);

    // The result is set on the test device, not the driver, so the same driver can refuse now and
    // accept on the retry.
    device.behaviour.start_result = ERROR_NOT_SUPPORTED;
    CHECK(device_start(&device.device) == ERROR_RESOURCE);
    CHECK(device_is_added(&device.device));
    CHECK_FALSE(device_is_ready(&device.device));

    device.behaviour.start_result = ERROR_NONE;
    CHECK(device_start(&device.device) == ERROR_NONE);
    // One call from the failed start and one from the retry; the retry needed no new construct or
    // add.
    CHECK(device.behaviour.start_calls == 2);
    CHECK(device_is_ready(&device.device));

    // A refused stop leaves the device started; busy is passed on, any other refusal is "resource".
    const struct {
        error_t hook_result;
        error_t stop_result;
    } refusals[] = {{ERROR_TIMEOUT, ERROR_RESOURCE}, {ERROR_RESOURCE_BUSY, ERROR_RESOURCE_BUSY}};
    // Both rows use the same started device, which works only because a refused stop leaves it
    // ready for the next row.
    for (const auto& refusal : refusals) {
        CAPTURE(refusal.hook_result);
        device.behaviour.stop_result = refusal.hook_result;
        CHECK(device_stop(&device.device) == refusal.stop_result);
        CHECK(device_is_ready(&device.device));
    }
    device.behaviour.stop_result = ERROR_NONE;
    CHECK(device_stop(&device.device) == ERROR_NONE);
    CHECK_FALSE(device_is_ready(&device.device));
}

namespace {

// A driver whose start hook locks its device and adds a child device, and
// whose stop hook takes it away again: both run with no kernel lock held.
Device hook_child {};

// The parent is set between construct and add, so the child already has it when it enters the
// registry. A failed construct skips both steps, but every path reaches the unlock and returns the
// first error.
error_t start_with_child(Device* device) {
    device_lock(device);
    error_t result = device_construct(&hook_child);
    if (result == ERROR_NONE) {
        device_set_parent(&hook_child, device);
        result = device_add(&hook_child);
    }
    device_unlock(device);
    return result;
}

// Undoes start_with_child in reverse. If the removal fails, its error is returned and the child is
// not destructed.
error_t stop_with_child(Device*) {
    const error_t result = device_remove(&hook_child);
    return result != ERROR_NONE ? result : device_destruct(&hook_child);
}

} // namespace

TEST_CASE("device_start: the driver's hooks may lock the device and add child devices") {
    TestDriver driver("parent_driver", "test,parent");
    // The hooks are replaced before the driver is registered, which is why this test registers and
    // removes the driver by hand.
    driver.driver.start_device = start_with_child;
    driver.driver.stop_device = stop_with_child;
    REQUIRE(driver_construct_add(&driver.driver) == ERROR_NONE);
    // hook_child outlives the test case, so it is reset to an empty device before it gets its
    // name.
    hook_child = Device {};
    hook_child.name = "hook-child";
    {
        // The inner block ends the parent's life before the driver is removed at the end of the
        // test.
        TestDevice parent("hook-parent");
        REQUIRE(device_construct_add(&parent.device, "test,parent") == ERROR_NONE);

        CHECK(device_start(&parent.device) == ERROR_NONE);
        CHECK(device_get_child_count(&parent.device) == 1);
        CHECK(is_registered("hook-child"));
        // The hook took the parent's lock and gave it back, and device_start must not have kept it
        // either.
        CHECK_FALSE(recursive_mutex_is_locked(&parent.device.internal->mutex));

        CHECK(device_stop(&parent.device) == ERROR_NONE);
        CHECK(device_get_child_count(&parent.device) == 0);
        // Shows that the stop hook ran to its end: the child was destructed, not just detached
        // from its parent.
        CHECK_FALSE(device_is_constructed(&hook_child));
    }
    CHECK(driver_remove_destruct(&driver.driver) == ERROR_NONE);
}

TEST_CASE("device_remove: a device marked added that the registry lacks is not found and stays added") {
    TestDevice device("phantom");
    REQUIRE(device_construct(&device.device) == ERROR_NONE);
    // Set by hand, because device_add would also put the device in the registry. With the flag on,
    // the removal gets as far as the registry search and fails there with ERROR_NOT_FOUND, not
    // with ERROR_INVALID_STATE.
    device.device.internal->state.added = true;

    error_t result = ERROR_UNDEFINED;
    const auto lines = log_of("device", [&] { result = device_remove(&device.device); });
    CHECK(result == ERROR_NOT_FOUND);
    CHECK(lines == std::vector<LogLine> {{'D', "device", "remove phantom"}});
    CHECK(device_is_added(&device.device));
    // Takes the forged flag back, so that the device agrees with the registry again before the
    // test device goes out of scope.
    device.device.internal->state.added = false;
}

TEST_CASE("device accessors") {
    static const DeviceType sensor_type {"sensor"};
    RegisteredDriver driver("sensor_driver", "test,sensor", &sensor_type);
    TestDevice device("accessor-device");
    CHECK_FALSE(device_is_constructed(&device.device));
    REQUIRE(device_construct(&device.device) == ERROR_NONE);
    CHECK(device_is_constructed(&device.device));

    // Without a driver: no type, compatible with nothing.
    CHECK(device_get_driver(&device.device) == nullptr);
    // The type belongs to the driver. A device without one answers with null, and the same call
    // returns sensor_type once the driver is set.
    CHECK(device_get_type(&device.device) == nullptr);
    CHECK_FALSE(device_is_compatible(&device.device, "test,sensor"));

    device_set_driver(&device.device, &driver.driver);
    CHECK(device_get_type(&device.device) == &sensor_type);
    CHECK(device_is_compatible(&device.device, "test,sensor"));
    // Differs from the driver's string only in the capital S, so the comparison has to be
    // case-sensitive. A null string is answered with false as well.
    CHECK_FALSE(device_is_compatible(&device.device, "test,Sensor"));
    CHECK_FALSE(device_is_compatible(&device.device, nullptr));

    int data = 0;
    device_set_driver_data(&device.device, &data);
    // Only the address is compared: the device hands back the very pointer it was given.
    CHECK(device_get_driver_data(&device.device) == &data);
}

TEST_CASE("device lock: the holder may take it again") {
    TestDevice device("locked-device");
    REQUIRE(device_construct(&device.device) == ERROR_NONE);
    device_lock(&device.device);
    // With a timeout of 0 the call cannot wait, so it succeeds only because the same task already
    // holds the lock.
    CHECK(device_try_lock(&device.device, 0));
    device_unlock(&device.device);
    // Each successful take needs its own unlock. After the first the lock is still held, and only
    // the second frees it for the check below.
    device_unlock(&device.device);
    CHECK_FALSE(recursive_mutex_is_locked(&device.device.internal->mutex));
}
