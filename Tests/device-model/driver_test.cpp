// Driver registry and binding: precedence, permanent drivers, bind counts,
// refusals and their log lines.
#include "allocation_failure.h"
#include "support/log_capture.h"
#include "support/test_driver.h"

#include "driver_internal.h"

#include <task.h>

#include <doctest/doctest.h>

#include <array>

using namespace nimbra::test;

namespace {

// Follows drivers through registration, lookup, binding and destruction, checking return codes,
// exact log lines and the bind count. A successful bind raises the count and a successful unbind
// lowers it, whether called directly or through device_start and device_stop, and a driver with a
// count above 0 cannot be destructed. Registration is separate from this: a driver can leave the
// registry while devices are bound to it. The last case changes the count from four tasks at once.
// This helper reads the count through `internal`, so the driver must be constructed.
int32_t bind_count(const TestDriver& driver) {
    return driver.driver.internal->bind_count;
}

} // namespace

TEST_CASE("driver_find_compatible: the driver added first wins") {
    TestDriver first("first_dup", "test,dup");
    TestDriver second("second_dup", "test,dup");
    // A TestDriver is not registered by its constructor, so nothing is found until it is added
    // below.
    CHECK(driver_find_compatible("test,dup") == nullptr);

    REQUIRE(driver_construct_add(&first.driver) == ERROR_NONE);
    REQUIRE(driver_construct_add(&second.driver) == ERROR_NONE);
    CHECK(driver_find_compatible("test,dup") == &first.driver);
    CHECK(driver_find_compatible("test,DUP") == nullptr);
    {
        // The block ends the device's lifetime before the driver chosen for it is destructed
        // further down.
        TestDevice device("dup-device");
        REQUIRE(device_construct_add(&device.device, "test,dup") == ERROR_NONE);
        // A device created by compatible string gets the same driver as the direct lookup returns.
        CHECK(device_get_driver(&device.device) == &first.driver);
    }

    // Removal leaves the driver constructed, so it can be added again below without a second
    // construct.
    REQUIRE(driver_remove(&first.driver) == ERROR_NONE);
    CHECK(driver_find_compatible("test,dup") == &second.driver);
    // Added again, it now comes after the other.
    REQUIRE(driver_add(&first.driver) == ERROR_NONE);
    CHECK(driver_find_compatible("test,dup") == &second.driver);

    CHECK(driver_remove_destruct(&second.driver) == ERROR_NONE);
    CHECK(driver_remove_destruct(&first.driver) == ERROR_NONE);
    CHECK(driver_find_compatible("test,dup") == nullptr);
}

TEST_CASE("driver_is_compatible: exact match against every listed string") {
    const char* const several[] = {"test,one", "test,two", nullptr};
    Driver driver {};
    driver.name = "matcher";
    // With no list at all, nothing matches. The driver is neither constructed nor registered, as
    // matching needs nothing but the list.
    CHECK_FALSE(driver_is_compatible(&driver, "test,one"));

    driver.compatible = several;
    CHECK(driver_is_compatible(&driver, "test,one"));
    CHECK(driver_is_compatible(&driver, "test,two"));
    // A prefix of a listed string, here of test,two, is not a match.
    CHECK_FALSE(driver_is_compatible(&driver, "test,tw"));
    CHECK_FALSE(driver_is_compatible(&driver, "Test,one"));
    CHECK_FALSE(driver_is_compatible(&driver, ""));
    CHECK_FALSE(driver_is_compatible(&driver, nullptr));
}

TEST_CASE("driver_add lists a driver as often as it is added") {
    TestDriver driver("twice_driver", "test,twice");
    REQUIRE(driver_construct(&driver.driver) == ERROR_NONE);
    REQUIRE(driver_add(&driver.driver) == ERROR_NONE);
    REQUIRE(driver_add(&driver.driver) == ERROR_NONE);
    // Each removal takes out one entry: two adds leave two entries, so the driver is still found
    // after this call and the third removal has nothing to take.
    CHECK(driver_remove(&driver.driver) == ERROR_NONE);
    CHECK(driver_find_compatible("test,twice") == &driver.driver);
    CHECK(driver_remove(&driver.driver) == ERROR_NONE);

    error_t result = ERROR_UNDEFINED;
    const auto lines = log_of("driver", [&] { result = driver_remove(&driver.driver); });
    CHECK(result == ERROR_NOT_FOUND);
    // The line is logged although the removal fails, so it records the attempt and not the
    // outcome.
    CHECK(lines == std::vector<LogLine> {{'I', "driver", "remove twice_driver"}});
    CHECK(driver_destruct(&driver.driver) == ERROR_NONE);
}

TEST_CASE("a permanent driver refuses removal and stays usable") {
    // Permanent drivers stay registered for the life of the process.
    static TestDriver permanent("permanent_driver", "test,permanent", nullptr, nullptr);
    REQUIRE(driver_construct_add(&permanent.driver) == ERROR_NONE);

    error_t results[3] = {};
    const auto lines = log_of("driver", [&] {
        results[0] = driver_remove(&permanent.driver);
        results[1] = driver_destruct(&permanent.driver);
        results[2] = driver_remove_destruct(&permanent.driver);
    });
    // The direct calls report ERROR_NOT_ALLOWED, while the combined call turns the refusal into
    // ERROR_RESOURCE.
    CHECK(results[0] == ERROR_NOT_ALLOWED);
    CHECK(results[1] == ERROR_NOT_ALLOWED);
    CHECK(results[2] == ERROR_RESOURCE);
    // Three calls give two lines: the plain removal and the removal inside the combined call log
    // one each, the refused destruct logs none.
    CHECK(lines == std::vector<LogLine> {
                       {'I', "driver", "remove permanent_driver"},
                       {'I', "driver", "remove permanent_driver"},
                   });
    CHECK(driver_find_compatible("test,permanent") == &permanent.driver);
    CHECK(permanent.driver.internal != nullptr);

    TestDevice device("permanent-device");
    CHECK(device_construct_add_start(&device.device, "test,permanent") == ERROR_NONE);
    CHECK(device.behaviour.start_calls == 1);
}

TEST_CASE("driver bind and unbind: counts, log lines and destruct while bound") {
    RegisteredDriver driver("count_driver", "test,count");
    TestDevice first("count-first");
    TestDevice second("count-second");
    REQUIRE(device_construct_add(&first.device, "test,count") == ERROR_NONE);
    REQUIRE(device_construct_add(&second.device, "test,count") == ERROR_NONE);
    CHECK(bind_count(driver) == 0);

    const auto bound = log_of("driver", [&] {
        device_start(&first.device);
        device_start(&second.device);
    });
    CHECK(bound == std::vector<LogLine> {
                       {'I', "driver", "bound count_driver to count-first"},
                       {'I', "driver", "bound count_driver to count-second"},
                   });
    CHECK(bind_count(driver) == 2);
    // Two devices are bound, so the destruct is refused and the driver stays usable for the steps
    // that follow.
    CHECK(driver_destruct(&driver.driver) == ERROR_INVALID_STATE);

    const auto unbound = log_of("driver", [&] { device_stop(&first.device); });
    CHECK(unbound == std::vector<LogLine> {{'I', "driver", "unbound count_driver from count-first"}});
    CHECK(bind_count(driver) == 1);
    // Bound devices do not prevent removal from the registry.
    CHECK(driver_remove(&driver.driver) == ERROR_NONE);
    // Being out of the registry makes no difference: one device is still bound, and the count
    // alone refuses the destruct.
    CHECK(driver_destruct(&driver.driver) == ERROR_INVALID_STATE);
    CHECK(driver_add(&driver.driver) == ERROR_NONE);

    REQUIRE(device_stop(&second.device) == ERROR_NONE);
    CHECK(bind_count(driver) == 0);
}

TEST_CASE("driver_bind: refusals and failing hooks leave the count alone") {
    RegisteredDriver driver("refuse_driver", "test,refuse");
    TestDevice device("refuse-device");
    REQUIRE(device_construct(&device.device) == ERROR_NONE);
    // The driver is set by hand and the device is not added, so that each subcase decides for
    // itself whether to add it.
    device_set_driver(&device.device, &driver.driver);

    SUBCASE("a device that is not added") {
        // Both calls are refused before a hook runs, which the call counts below confirm.
        CHECK(driver_bind(&driver.driver, &device.device) == ERROR_INVALID_STATE);
        CHECK(driver_unbind(&driver.driver, &device.device) == ERROR_INVALID_STATE);
        CHECK(device.behaviour.start_calls + device.behaviour.stop_calls == 0);
        CHECK(bind_count(driver) == 0);
    }
    SUBCASE("a start hook that fails") {
        REQUIRE(device_add(&device.device) == ERROR_NONE);
        device.behaviour.start_result = ERROR_TIMEOUT;
        error_t result = ERROR_UNDEFINED;
        const auto lines = log_of("driver", [&] { result = driver_bind(&driver.driver, &device.device); });
        // driver_bind passes on the hook's own error, where device_start would report
        // ERROR_RESOURCE.
        CHECK(result == ERROR_TIMEOUT);
        // The "bound" line is written for a successful bind only.
        CHECK(lines.empty());
        CHECK(device.behaviour.start_calls == 1);
        CHECK(bind_count(driver) == 0);
    }
    SUBCASE("a stop hook that fails") {
        REQUIRE(device_add(&device.device) == ERROR_NONE);
        REQUIRE(driver_bind(&driver.driver, &device.device) == ERROR_NONE);
        device.behaviour.stop_result = ERROR_NOT_SUPPORTED;
        CHECK(driver_unbind(&driver.driver, &device.device) == ERROR_NOT_SUPPORTED);
        // After a failed unbind the device still counts as bound, so the driver cannot be
        // destructed yet.
        CHECK(bind_count(driver) == 1);
        // Letting the hook succeed brings the count back to 0, so the driver can be destructed
        // when the test ends.
        device.behaviour.stop_result = ERROR_NONE;
        CHECK(driver_unbind(&driver.driver, &device.device) == ERROR_NONE);
        CHECK(bind_count(driver) == 0);
    }
}

TEST_CASE("a destructed driver refuses binding and a second destruct") {
    TestDriver driver("gone_driver", "test,gone");
    TestDevice device("gone-device");
    REQUIRE(device_construct(&device.device) == ERROR_NONE);
    // Setting the driver works although it has not been constructed; its state matters when
    // binding.
    device_set_driver(&device.device, &driver.driver);
    REQUIRE(device_add(&device.device) == ERROR_NONE);

    REQUIRE(driver_construct(&driver.driver) == ERROR_NONE);
    REQUIRE(driver_destruct(&driver.driver) == ERROR_NONE);
    // The cleared pointer marks a driver as not constructed, and the calls below must answer with
    // an error instead of following it.
    CHECK(driver.driver.internal == nullptr);
    CHECK(driver_destruct(&driver.driver) == ERROR_INVALID_STATE);
    CHECK(driver_bind(&driver.driver, &device.device) == ERROR_INVALID_STATE);
    CHECK(driver_unbind(&driver.driver, &device.device) == ERROR_INVALID_STATE);
    // The refused bind, ERROR_INVALID_STATE above, reaches the caller of device_start as
    // ERROR_RESOURCE.
    CHECK(device_start(&device.device) == ERROR_RESOURCE);
    CHECK(device.behaviour.start_calls == 0);
}

TEST_CASE("driver_construct_add reports an allocation failure as a resource failure") {
    TestDriver driver("starved_driver", "test,starved");
    {
        // Allocations are refused while this object lives, so the block keeps the failure away
        // from the checks after it.
        FailNothrowAllocation failing;
        CHECK(driver_construct_add(&driver.driver) == ERROR_RESOURCE);
        // A single refusal shows that construction gives up at the first failed allocation.
        CHECK(failing.refused_count() == 1);
    }
    // The failed call must leave the driver neither half constructed nor listed in the registry.
    CHECK(driver.driver.internal == nullptr);
    CHECK(driver_find_compatible("test,starved") == nullptr);
}

namespace {

// What one task needs and where it leaves its answer. The task writes `result` before giving
// `done`, and the creator reads it after taking `done`, so the semaphore orders the two accesses.
struct Starter {
    Device* device;
    error_t (*operation)(Device*);
    SemaphoreHandle_t done;
    error_t result;
};

void run_starter(void* parameter) {
    auto* starter = static_cast<Starter*>(parameter);
    starter->result = starter->operation(starter->device);
    xSemaphoreGive(starter->done);
    // A FreeRTOS task function must not return, so the task deletes itself.
    vTaskDelete(nullptr);
}

// Runs `operation` on every device at once, one task each; the hooks sleep,
// so that the tasks' binds and unbinds interleave.
void on_all_tasks(std::array<TestDevice, 4>& devices, error_t (*operation)(Device*)) {
    // Counts up to one give per device and starts at 0, so the takes below wait for tasks that
    // have not finished.
    SemaphoreHandle_t done = xSemaphoreCreateCounting(devices.size(), 0);
    // The tasks hold pointers into this local array, so the function must not return before each
    // of them has given the semaphore.
    std::array<Starter, 4> starters {};
    for (size_t i = 0; i < devices.size(); i++) {
        starters[i] = {&devices[i].device, operation, done, ERROR_UNDEFINED};
        // One priority above the creator, so a new task can run ahead of it until its hook sleeps;
        // the creator then goes on to start the next one.
        REQUIRE(xTaskCreate(run_starter, "starter", 4096, &starters[i], uxTaskPriorityGet(nullptr) + 1, nullptr) ==
                pdPASS);
    }
    // Takes one give per task, in whatever order they finish. Only then may the semaphore be
    // deleted and the results be read.
    for (size_t i = 0; i < devices.size(); i++) xSemaphoreTake(done, portMAX_DELAY);
    vSemaphoreDelete(done);
    for (const Starter& starter : starters) CHECK(starter.result == ERROR_NONE);
}

} // namespace

TEST_CASE("devices of one driver started and stopped from several tasks at once") {
    RegisteredDriver driver("shared_driver", "test,shared");
    std::array<TestDevice, 4> devices {TestDevice("shared-0"), TestDevice("shared-1"), TestDevice("shared-2"),
                                       TestDevice("shared-3")};
    for (TestDevice& device : devices) {
        // A delay other than zero makes the hooks sleep; without it each task could finish before
        // the next one is created and nothing would overlap.
        device.behaviour.delay = 1;
        REQUIRE(device_construct_add(&device.device, "test,shared") == ERROR_NONE);
    }

    on_all_tasks(devices, device_start);
    // An update lost between tasks would show up here as a count below 4, or as a count other than
    // 0 after the stops.
    CHECK(bind_count(driver) == 4);
    on_all_tasks(devices, device_stop);
    CHECK(bind_count(driver) == 0);
}
