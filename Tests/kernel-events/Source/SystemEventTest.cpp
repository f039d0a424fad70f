/*
 * Tests subscribing to, unsubscribing from and emitting kernel events. The callbacks append what
 * they receive to one shared vector, which a case reads as soon as the emission returns. A fixture
 * empties that vector before a case and afterwards removes whatever the case left subscribed. Some
 * callbacks subscribe, unsubscribe or emit while they are being called, which shows that an
 * emission works from a snapshot of the subscribers taken at its start. The last cases check what
 * happens when that snapshot cannot be allocated or is not needed.
 */
#include <nimbra/system_event.h>

#include "allocation_failure.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

// Types that nothing else in this program subscribes to.
constexpr KernelEventType TYPE = KERNEL_EVENT_FILE_SYSTEM_MOUNTED;
constexpr KernelEventType OTHER_TYPE = KERNEL_EVENT_FILE_SYSTEM_UNMOUNTED;

// What the callbacks saw, in order.
struct Delivery {
    // A std::string, so that comparing it with a literal compares the text and not two addresses.
    std::string who;
    void* context;
    KernelEventType type;
    int64_t timestamp;
    // Only the address is kept, for comparison with the pointer that was emitted; the checks never
    // read through it.
    const void* data;
    size_t data_size;
};

// Indexes count from the last clear, so a case that emits again clears this first to find the new
// deliveries at 0.
std::vector<Delivery> deliveries;

// Copies the fields out of the event, so the checks made after the emission do not need the event
// to be alive.
void record(const char* who, const KernelEvent* event, void* context) {
    deliveries.push_back({who, context, event->type, event->timestamp, event->data, event->data_size});
}

void first(const KernelEvent* event, void* context) { record("first", event, context); }
void second(const KernelEvent* event, void* context) { record("second", event, context); }

// Callbacks that change the subscriptions while an emission runs; below.
void unsubscribe_second(const KernelEvent* event, void* context);
void subscribe_second(const KernelEvent* event, void* context);
void emit_other_type(const KernelEvent* event, void* context);

// Clears the record and leaves no subscription of these callbacks behind.
struct EventFixture {
    EventFixture() { deliveries.clear(); }
    ~EventFixture() {
        // Subscriptions outlive the fixture object and would be called in later cases. A callback
        // may be subscribed several times and each call removes one subscription, so the loop
        // repeats until the status is no longer ERROR_NONE. A new callback has to be added to this
        // list.
        for (auto callback : {first, second, unsubscribe_second, subscribe_second, emit_other_type}) {
            for (auto type : {TYPE, OTHER_TYPE}) {
                while (system_event_unsubscribe(type, callback) == ERROR_NONE) {}
            }
        }
    }
};

// Only the addresses of these two are used, to tell apart two subscriptions of the same callback.
int context_a = 0;
int context_b = 0;

} // namespace

TEST_CASE_FIXTURE(EventFixture, "an emission nobody subscribed to calls nothing") {
    // With a subscription to another type in place, the case also shows that the type is matched,
    // not just that an empty list calls nothing.
    CHECK_EQ(system_event_subscribe(OTHER_TYPE, first, nullptr), ERROR_NONE);
    CHECK_EQ(system_event_emit(TYPE, nullptr, 0), ERROR_NONE);
    CHECK(deliveries.empty());
}

TEST_CASE_FIXTURE(EventFixture, "one callback subscribed twice is called twice, and unsubscribed oldest first") {
    REQUIRE_EQ(system_event_subscribe(TYPE, first, &context_a), ERROR_NONE);
    REQUIRE_EQ(system_event_subscribe(TYPE, first, &context_b), ERROR_NONE);

    CHECK_EQ(system_event_emit(TYPE, nullptr, 0), ERROR_NONE);
    // REQUIRE ends the case here on a wrong count, before the indexing below could read past the
    // end of the vector.
    REQUIRE_EQ(deliveries.size(), 2u);
    CHECK_EQ(deliveries[0].context, &context_a);
    CHECK_EQ(deliveries[1].context, &context_b);

    // The context is not compared: the oldest subscription goes first.
    CHECK_EQ(system_event_unsubscribe(TYPE, first), ERROR_NONE);
    deliveries.clear();
    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 1u);
    CHECK_EQ(deliveries[0].context, &context_b);

    CHECK_EQ(system_event_unsubscribe(TYPE, first), ERROR_NONE);
    // Two subscriptions were made and two removed, so the third attempt finds none.
    CHECK_EQ(system_event_unsubscribe(TYPE, first), ERROR_NOT_FOUND);
}

TEST_CASE_FIXTURE(EventFixture, "unsubscribing matches the type as well as the callback") {
    system_event_subscribe(OTHER_TYPE, first, nullptr);
    CHECK_EQ(system_event_unsubscribe(TYPE, first), ERROR_NOT_FOUND);
    // The subscription to the other type is still there.
    system_event_emit(OTHER_TYPE, nullptr, 0);
    CHECK_EQ(deliveries.size(), 1u);
}

TEST_CASE_FIXTURE(EventFixture, "only subscribers of the emitted type are called, in subscription order") {
    // Subscribed as second, other type, first: the expected deliveries keep that order and skip
    // the middle one.
    system_event_subscribe(TYPE, second, nullptr);
    system_event_subscribe(OTHER_TYPE, first, nullptr);
    system_event_subscribe(TYPE, first, nullptr);
    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 2u);
    CHECK_EQ(deliveries[0].who, "second");
    CHECK_EQ(deliveries[1].who, "first");
}

TEST_CASE_FIXTURE(EventFixture, "all subscribers of one emission see the same record") {
    system_event_subscribe(TYPE, first, nullptr);
    system_event_subscribe(TYPE, second, nullptr);
    // The emitted data is this pointer variable itself, not the text: data_size is the size of a
    // pointer, and the address check would fail if subscribers were handed a copy.
    const char* payload = "payload";

    SUBCASE("with data") {
        system_event_emit(TYPE, &payload, sizeof(payload));
        REQUIRE_EQ(deliveries.size(), 2u);
        for (const auto& delivery : deliveries) {
            CHECK_EQ(delivery.type, TYPE);
            CHECK_EQ(delivery.data, &payload);
            CHECK_EQ(delivery.data_size, sizeof(payload));
        }
    }
    SUBCASE("with null data and size 0") {
        system_event_emit(TYPE, nullptr, 0);
        REQUIRE_EQ(deliveries.size(), 2u);
        for (const auto& delivery : deliveries) {
            CHECK_EQ(delivery.data, nullptr);
            CHECK_EQ(delivery.data_size, 0u);
        }
    }
    // Both subcases come through here, each with two deliveries. Equal timestamps mean the clock
    // is read once for an emission, not once for each callback.
    CHECK_EQ(deliveries[0].timestamp, deliveries[1].timestamp);
}

TEST_CASE_FIXTURE(EventFixture, "timestamps are microseconds of a clock that does not go back") {
    system_event_subscribe(TYPE, first, nullptr);
    system_event_emit(TYPE, nullptr, 0);
    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 2u);
    CHECK_GT(deliveries[0].timestamp, 0);
    // Equal values are allowed, since both emissions may fall within the same microsecond.
    CHECK_GE(deliveries[1].timestamp, deliveries[0].timestamp);
}

namespace {

// Stays subscribed itself, so a second emission calls it again; its unsubscribe call then finds
// nothing to remove.
void unsubscribe_second(const KernelEvent* event, void* context) {
    record("unsubscribe_second", event, context);
    system_event_unsubscribe(TYPE, second);
}

// Removes itself before adding the other callback. If it stayed, the next emission would deliver
// two records instead of one and add yet another subscription.
void subscribe_second(const KernelEvent* event, void* context) {
    record("subscribe_second", event, context);
    system_event_unsubscribe(TYPE, subscribe_second);
    system_event_subscribe(TYPE, second, &context_b);
}

// Subscribed only to TYPE in these cases, so the inner emission does not reach it again and the
// nesting stops at one level.
void emit_other_type(const KernelEvent* event, void* context) {
    record("emit_other_type", event, context);
    system_event_emit(OTHER_TYPE, nullptr, 0);
}

} // namespace

TEST_CASE_FIXTURE(EventFixture, "a subscriber removed during an emission still receives it, then no more") {
    // Has to be subscribed first: by the time second has its turn, its subscription is already
    // gone and only the snapshot still names it.
    system_event_subscribe(TYPE, unsubscribe_second, nullptr);
    system_event_subscribe(TYPE, second, &context_a);

    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 2u);
    CHECK_EQ(deliveries[1].who, "second");
    // Called with the context recorded in the snapshot.
    CHECK_EQ(deliveries[1].context, &context_a);

    deliveries.clear();
    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 1u);
    CHECK_EQ(deliveries[0].who, "unsubscribe_second");
}

TEST_CASE_FIXTURE(EventFixture, "a subscriber added during an emission hears only the next one") {
    system_event_subscribe(TYPE, subscribe_second, nullptr);

    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 1u);
    CHECK_EQ(deliveries[0].who, "subscribe_second");

    deliveries.clear();
    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 1u);
    CHECK_EQ(deliveries[0].who, "second");
    CHECK_EQ(deliveries[0].context, &context_b);
}

TEST_CASE_FIXTURE(EventFixture, "a nested emission runs all its callbacks before the outer one goes on") {
    system_event_subscribe(TYPE, emit_other_type, nullptr);
    system_event_subscribe(TYPE, second, nullptr);
    system_event_subscribe(OTHER_TYPE, first, nullptr);

    system_event_emit(TYPE, nullptr, 0);
    REQUIRE_EQ(deliveries.size(), 3u);
    CHECK_EQ(deliveries[0].who, "emit_other_type");
    CHECK_EQ(deliveries[1].who, "first");
    CHECK_EQ(deliveries[1].type, OTHER_TYPE);
    CHECK_EQ(deliveries[2].who, "second");
}

TEST_CASE_FIXTURE(EventFixture, "an emission whose snapshot cannot be allocated calls no one and changes nothing") {
    system_event_subscribe(TYPE, first, nullptr);
    {
        // Lives only in this block, after the subscription is made and before the emission that
        // must succeed again. One refusal means the emission gave up without a second try.
        nimbra::test::FailNothrowAllocation failure;
        CHECK_EQ(system_event_emit(TYPE, nullptr, 0), ERROR_OUT_OF_MEMORY);
        CHECK_EQ(failure.refused_count(), 1);
    }
    CHECK(deliveries.empty());
    // The lock was released and the subscription kept.
    CHECK_EQ(system_event_emit(TYPE, nullptr, 0), ERROR_NONE);
    CHECK_EQ(deliveries.size(), 1u);
}

TEST_CASE_FIXTURE(EventFixture, "an emission without subscribers allocates nothing") {
    nimbra::test::FailNothrowAllocation failure(0, true);
    CHECK_EQ(system_event_emit(TYPE, nullptr, 0), ERROR_NONE);
    // The status alone would not prove the point; the count shows that no allocation was even
    // refused.
    CHECK_EQ(failure.refused_count(), 0);
}
