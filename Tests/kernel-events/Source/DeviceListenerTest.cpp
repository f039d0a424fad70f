/*
 * Checks how device listeners are added, removed and notified, above all when a listener changes
 * the list or notifies again from inside its own callback. Each callback first appends what it
 * received to one global vector, and some then act on the listener list. The tests add callbacks,
 * send an event and compare the vector with the expected calls and their order. The fixture
 * empties the vector before each test and removes the callbacks after it, since both the vector
 * and the listener list outlive a single test. The last test runs the notification in a child
 * process, where an allocation is made to fail.
 */
#include <nimbra/device.h>
#include <nimbra/device_listener.h>

#include "allocation_failure.h"
#include "child_process.h"

#include <doctest/doctest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One call of a listener, with the arguments it was given; who names the callback that recorded
// it.
struct Notification {
    std::string who;
    Device* device;
    DeviceEvent event;
    void* context;
};

std::vector<Notification> notifications;

void note(const char* who, Device* device, DeviceEvent event, void* context) {
    notifications.push_back({who, device, event, context});
}

void first(Device* device, DeviceEvent event, void* context) { note("first", device, event, context); }
void second(Device* device, DeviceEvent event, void* context) { note("second", device, event, context); }
// Declared ahead because the fixture's destructor lists these callbacks before they are defined.
void remove_second(Device* device, DeviceEvent event, void* context);
void add_second(Device* device, DeviceEvent event, void* context);
void remove_itself(Device* device, DeviceEvent event, void* context);
void notify_stopped(Device* device, DeviceEvent event, void* context);

// Listeners see the device only as a pointer; it need not be constructed.
Device device {};
// Only the addresses of these two matter: they tell apart entries that share a callback.
int context_a = 0;
int context_b = 0;

struct ListenerFixture {
    ListenerFixture() { notifications.clear(); }
    // Removes every listener of this file; removing an absent one does nothing.
    ~ListenerFixture() {
        for (auto callback : {first, second, remove_second, add_second, remove_itself, notify_stopped}) {
            // One removal takes out one entry, so a callback added twice needs two. Four passes
            // are more than any test here leaves behind. A new callback must be added to the list
            // above, or its entries would reach the next test.
            for (int times = 0; times < 4; times++) device_listener_remove(callback);
        }
    }
};

void remove_second(Device* device, DeviceEvent event, void* context) {
    note("remove_second", device, event, context);
    device_listener_remove(second);
}

void add_second(Device* device, DeviceEvent event, void* context) {
    note("add_second", device, event, context);
    // Takes itself out first, so that it adds second only once, however many notifications follow.
    device_listener_remove(add_second);
    device_listener_add(second, &context_b);
}

void remove_itself(Device* device, DeviceEvent event, void* context) {
    note("remove_itself", device, event, context);
    device_listener_remove(remove_itself);
}

void notify_stopped(Device* device, DeviceEvent event, void* context) {
    note("notify_stopped", device, event, context);
    // Reacts to STARTED only: the nested STOPPED comes back to this same callback, which would
    // otherwise notify without end.
    if (event == DEVICE_EVENT_STARTED) device_listener_notify(device, DEVICE_EVENT_STOPPED);
}

} // namespace

TEST_CASE_FIXTURE(ListenerFixture, "a notification without listeners calls nothing") {
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    CHECK(notifications.empty());
}

TEST_CASE_FIXTURE(ListenerFixture, "listeners hear every event with the device, in the order they were added") {
    // Added in the reverse of what the names suggest, so the order of the calls can come only from
    // the order of adding.
    device_listener_add(second, &context_b);
    device_listener_add(first, &context_a);
    device_listener_notify(&device, DEVICE_EVENT_STOPPED);
    REQUIRE_EQ(notifications.size(), 2u);
    CHECK_EQ(notifications[0].who, "second");
    CHECK_EQ(notifications[0].context, &context_b);
    CHECK_EQ(notifications[1].who, "first");
    for (const auto& notification : notifications) {
        CHECK_EQ(notification.device, &device);
        CHECK_EQ(notification.event, DEVICE_EVENT_STOPPED);
    }
}

TEST_CASE_FIXTURE(ListenerFixture, "a listener added twice hears twice, and one removal takes the oldest entry only") {
    device_listener_add(first, &context_a);
    device_listener_add(first, &context_b);
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    REQUIRE_EQ(notifications.size(), 2u);
    CHECK_EQ(notifications[0].context, &context_a);
    CHECK_EQ(notifications[1].context, &context_b);

    // Removal goes by callback alone and takes no context. The entry with context_a was added
    // first and goes; the one with context_b stays.
    device_listener_remove(first);
    notifications.clear();
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    REQUIRE_EQ(notifications.size(), 1u);
    CHECK_EQ(notifications[0].context, &context_b);
}

TEST_CASE_FIXTURE(ListenerFixture, "removing a callback that was never added changes nothing") {
    device_listener_add(first, nullptr);
    device_listener_remove(second);
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    CHECK_EQ(notifications.size(), 1u);
}

TEST_CASE_FIXTURE(ListenerFixture, "a listener that removes itself completes the notification, then hears no more") {
    device_listener_add(remove_itself, nullptr);
    device_listener_add(first, nullptr);
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    REQUIRE_EQ(notifications.size(), 2u);
    // first comes after the entry that removed itself, so a walk over the changing list could have
    // skipped it.
    CHECK_EQ(notifications[1].who, "first");

    notifications.clear();
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    REQUIRE_EQ(notifications.size(), 1u);
    CHECK_EQ(notifications[0].who, "first");
}

TEST_CASE_FIXTURE(ListenerFixture, "a listener removed by an earlier one still receives the current notification") {
    device_listener_add(remove_second, nullptr);
    device_listener_add(second, &context_a);
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    // The removal happens while the notification is under way, and second is still called with its
    // own context. Whatever a context points to must therefore stay valid until the current
    // notification is over.
    REQUIRE_EQ(notifications.size(), 2u);
    CHECK_EQ(notifications[1].who, "second");
    CHECK_EQ(notifications[1].context, &context_a);

    notifications.clear();
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    REQUIRE_EQ(notifications.size(), 1u);
    CHECK_EQ(notifications[0].who, "remove_second");
}

TEST_CASE_FIXTURE(ListenerFixture, "a listener added during a notification hears only the next one") {
    device_listener_add(add_second, nullptr);
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    // Only add_second itself was recorded, although second was already in the list when it
    // returned.
    REQUIRE_EQ(notifications.size(), 1u);

    notifications.clear();
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    REQUIRE_EQ(notifications.size(), 1u);
    CHECK_EQ(notifications[0].who, "second");
    CHECK_EQ(notifications[0].context, &context_b);
}

TEST_CASE_FIXTURE(ListenerFixture, "a nested notification reaches every listener before the outer one goes on") {
    device_listener_add(notify_stopped, nullptr);
    device_listener_add(first, nullptr);
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    // The order is: notify_stopped gets STARTED and sends STOPPED; notify_stopped and first get
    // STOPPED; only then does first get the outer STARTED. A listener late in the list can thus
    // see the newer event before the older one.
    REQUIRE_EQ(notifications.size(), 4u);
    CHECK_EQ(notifications[0].who, "notify_stopped");
    CHECK_EQ(notifications[1].who, "notify_stopped");
    CHECK_EQ(notifications[1].event, DEVICE_EVENT_STOPPED);
    CHECK_EQ(notifications[2].who, "first");
    CHECK_EQ(notifications[2].event, DEVICE_EVENT_STOPPED);
    CHECK_EQ(notifications[3].who, "first");
    CHECK_EQ(notifications[3].event, DEVICE_EVENT_STARTED);
}

TEST_CASE_FIXTURE(ListenerFixture, "a notification whose copy cannot be allocated is reported, not dropped silently") {
    device_listener_add(first, nullptr);
    // The child starts with the listener just added but has its own memory, so the forced failure
    // and anything it records stay out of this process.
    const auto result = nimbra::test::run_in_child([] {
        // Has to be alive during the notification, as it is what makes the allocation fail.
        nimbra::test::FailNothrowAllocation failure;
        device_listener_notify(&device, DEVICE_EVENT_STARTED);
        // Nothing was delivered.
        if (!notifications.empty()) _exit(2);
    });
    // An exit code of 2 would mean that a listener was called in spite of the failure.
    CHECK_EQ(result.exit_code, 0);
    CHECK_NE(result.out.find(" device_listener Out of memory: event 0 not delivered to 1 listeners"),
             std::string::npos);
    // The listener is still there.
    device_listener_notify(&device, DEVICE_EVENT_STARTED);
    // Exactly one entry, from this process's own notification.
    CHECK_EQ(notifications.size(), 1u);
}
