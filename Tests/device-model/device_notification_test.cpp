// Device listeners hear of successful starts and stops only, after the fact
// and with no kernel lock held.
#include "support/test_driver.h"

#include "nimbra/device_listener.h"

#include <doctest/doctest.h>

#include <ostream>
#include <vector>

using namespace nimbra::test;

namespace {

// A listener callback records the device, the event and what it could observe at that moment, and
// the test compares the record with the expected history as it goes through the lifecycle. The
// context pointer given at registration leads back to the vector inside `Listening`, so the
// callback needs no global. Failed and repeated calls are mixed with successful ones, so an entry
// too many shows up in the next check.
struct Heard {
    Device* device;
    DeviceEvent event;
    // The device's state when the listener ran.
    bool ready;
    // Whether the registry could be searched from inside the listener.
    bool found_by_name;

    bool operator==(const Heard&) const = default;
};

// doctest prints the operands of a failed CHECK through this operator, found because `Heard` is
// declared in the same namespace.
std::ostream& operator<<(std::ostream& stream, const std::vector<Heard>& heard) {
    stream << '{';
    for (const Heard& entry : heard) {
        stream << ' ' << entry.device->name << (entry.event == DEVICE_EVENT_STARTED ? " started" : " stopped")
               << (entry.ready ? " ready" : " not ready") << (entry.found_by_name ? " found;" : " not found;");
    }
    return stream << " }";
}

void record(Device* device, DeviceEvent event, void* context) {
    Device* found = nullptr;
    const bool found_by_name = device_get_by_name(device->name, &found) == ERROR_NONE;
    // A successful lookup hands over a reference; kept here, it would make the later
    // device_destruct fail as busy.
    if (found_by_name) device_put(found);
    static_cast<std::vector<Heard>*>(context)->push_back({device, event, device_is_ready(device), found_by_name});
}

// Keeps `record` listening for the lifetime of the object.
struct Listening {
    // Registers the vector's address, so the object must stay where it is while listening.
    Listening() { device_listener_add(record, &heard); }
    ~Listening() { device_listener_remove(record); }
    std::vector<Heard> heard;
};

} // namespace

TEST_CASE("device listeners: notified after a successful start and stop only") {
    RegisteredDriver driver("heard_driver", "test,heard");
    TestDevice device("heard-device");
    Device* subject = &device.device;
    Listening listening;

    REQUIRE(device_construct(subject) == ERROR_NONE);
    device_set_driver(subject, &driver.driver);
    REQUIRE(device_add(subject) == ERROR_NONE);
    CHECK(listening.heard.empty());

    // The hook's own error is not passed on: ERROR_TIMEOUT comes out of device_start as
    // ERROR_RESOURCE.
    device.behaviour.start_result = ERROR_TIMEOUT;
    CHECK(device_start(subject) == ERROR_RESOURCE);
    CHECK(listening.heard.empty());

    device.behaviour.start_result = ERROR_NONE;
    CHECK(device_start(subject) == ERROR_NONE);
    // Starting a started device succeeds without a second event.
    CHECK(device_start(subject) == ERROR_NONE);
    CHECK(listening.heard == std::vector<Heard> {{subject, DEVICE_EVENT_STARTED, true, true}});

    device.behaviour.stop_result = ERROR_TIMEOUT;
    CHECK(device_stop(subject) == ERROR_RESOURCE);
    CHECK(listening.heard.size() == 1);

    device.behaviour.stop_result = ERROR_NONE;
    CHECK(device_stop(subject) == ERROR_NONE);
    CHECK(device_stop(subject) == ERROR_NONE);
    // At the stop event the device is no longer ready but still registered, hence false and then
    // true.
    CHECK(listening.heard == std::vector<Heard> {
                                 {subject, DEVICE_EVENT_STARTED, true, true},
                                 {subject, DEVICE_EVENT_STOPPED, false, true},
                             });

    REQUIRE(device_remove(subject) == ERROR_NONE);
    REQUIRE(device_destruct(subject) == ERROR_NONE);
    CHECK(listening.heard.size() == 2);
}
