// Manager calls from inside a start or stop: from the service's own hooks and
// from subscribers of the service events. A service in the middle of a start
// or stop is refused another one, and the operation in progress finishes as
// it would have; a create_service hook that calls the manager ends the
// process instead of waiting for ever.
#include <nimbra/service/service_manager.h>
#include <nimbra/system_event.h>

#include "child_process.h"
#include "service_hooks.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

#include <unistd.h>

using namespace nimbra::test;

namespace {

// The value none disarms a Reentry; the create_service case at the end uses it for a lookup
// instead.
enum class Call { none, start, stop, remove };

// One manager call made from inside an operation, the first time only.
struct Reentry {
    Call call = Call::none;
    const char* id = nullptr;
    // No case expects this starting value, so a call that was never made fails the check of its
    // result.
    error_t result = ERROR_UNDEFINED;
    int made = 0;

    void make() {
        // The count is raised before the call, so if that call leads back to this same object, the
        // inner make returns at once. A disarmed object is not counted.
        if (call == Call::none || made++ > 0) return;
        switch (call) {
        case Call::start: result = service_manager_start(id); break;
        case Call::stop: result = service_manager_stop(id); break;
        case Call::remove: result = service_manager_remove(id); break;
        case Call::none: break;
        }
    }
};

// One slot for each place a call can come from. A case arms a slot before it starts or stops the
// service, and reads the result afterwards.
Reentry in_on_start;
Reentry in_on_stop;
Reentry in_started_event;
Reentry in_stopped_event;
std::vector<KernelEventType> events_seen;

// The inner call's result does not affect the outer start: start_result from the hook record still
// decides it.
error_t reentrant_on_start(ServiceInstance* instance, void* data) {
    in_on_start.make();
    return recording_on_start(instance, data);
}

void reentrant_on_stop(ServiceInstance* instance, void* data) {
    recording_on_stop(instance, data);
    in_on_stop.make();
}

void reentrant_subscriber(const KernelEvent* event, void* /*context*/) {
    const std::string id = *static_cast<const char* const*>(event->data);
    // Another service started from on_start publishes events too; they must neither enter the list
    // nor set off the armed call.
    if (id != "unit-reentrant") return;
    // Recorded before the inner call, so that a stop made from the started event is listed after
    // it: STARTED, then STOPPED.
    events_seen.push_back(event->type);
    (event->type == KERNEL_EVENT_SERVICE_STARTED ? in_started_event : in_stopped_event).make();
}

struct ReentryFixture {
    ReentryFixture() {
        reset_hook_calls();
        in_on_start = in_on_stop = in_started_event = in_stopped_event = Reentry {};
        events_seen.clear();
        system_event_subscribe(KERNEL_EVENT_SERVICE_STARTED, reentrant_subscriber, nullptr);
        system_event_subscribe(KERNEL_EVENT_SERVICE_STOPPED, reentrant_subscriber, nullptr);
        // Added without auto-start, so that a case can arm its slot before the first start.
        REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
    }
    // The subscriber goes first, so the cleanup stop cannot set off an armed event call. The
    // results are ignored because a case may have stopped or removed the service already.
    ~ReentryFixture() {
        system_event_unsubscribe(KERNEL_EVENT_SERVICE_STARTED, reentrant_subscriber);
        system_event_unsubscribe(KERNEL_EVENT_SERVICE_STOPPED, reentrant_subscriber);
        service_manager_stop("unit-reentrant");
        service_manager_remove("unit-reentrant");
    }
    const ServiceManifest manifest = {"unit-reentrant", recording_create_service, recording_destroy_service,
                                      reentrant_on_start, reentrant_on_stop};
};

const char* name_of(Call call) {
    switch (call) {
    case Call::start: return "start";
    case Call::stop: return "stop";
    case Call::remove: return "remove";
    case Call::none: break;
    }
    return "none";
}

} // namespace

TEST_CASE_FIXTURE(ReentryFixture, "a service's own hooks cannot start, stop or remove it again") {
    // Two hooks times three calls gives six rounds, each a full start and stop on the same
    // registration.
    for (Reentry* hook : {&in_on_start, &in_on_stop}) {
        for (const Call call : {Call::start, Call::stop, Call::remove}) {
            const std::string where = hook == &in_on_start ? "on_start" : "on_stop";
            const std::string what = name_of(call);
            CAPTURE(where);
            CAPTURE(what);
            reset_hook_calls();
            events_seen.clear();
            // New objects are needed in each round: a used one has made at 1 and would stay
            // silent. Clearing both also disarms the hook that is not under test.
            in_on_start = in_on_stop = Reentry {};
            *hook = Reentry {call, "unit-reentrant"};

            CHECK_EQ(service_manager_start("unit-reentrant"), ERROR_NONE);
            CHECK_EQ(service_manager_get_state("unit-reentrant"), SERVICE_STATE_STARTED);
            CHECK_EQ(service_manager_stop("unit-reentrant"), ERROR_NONE);

            // A stop in mid-start gives ERROR_INVALID_STATE, not the ERROR_NOT_FOUND of a service
            // that is not running.
            CHECK_EQ(hook->result, ERROR_INVALID_STATE);
            // The outer start and stop ran once each, and so did every hook.
            CHECK_EQ(hook_calls().create, 1);
            CHECK_EQ(hook_calls().on_start, 1);
            CHECK_EQ(hook_calls().on_stop, 1);
            CHECK_EQ(hook_calls().destroy, 1);
            CHECK(events_seen == std::vector {KERNEL_EVENT_SERVICE_STARTED, KERNEL_EVENT_SERVICE_STOPPED});
            CHECK_EQ(service_manager_find_instance("unit-reentrant"), nullptr);
            CHECK_EQ(service_manager_find_manifest("unit-reentrant"), &manifest);
        }
    }
}

TEST_CASE_FIXTURE(ReentryFixture, "an on_start that stops its own service and then fails destroys the instance once") {
    in_on_start = Reentry {Call::stop, "unit-reentrant"};
    hook_calls().start_result = ERROR_TIMEOUT;
    CHECK_EQ(service_manager_start("unit-reentrant"), ERROR_RESOURCE);
    CHECK_EQ(in_on_start.result, ERROR_INVALID_STATE);
    CHECK_EQ(hook_calls().create, 1);
    // The inner stop was refused before it destroyed anything, so the one destroy comes from the
    // failed start undoing itself.
    CHECK_EQ(hook_calls().destroy, 1);
    CHECK_EQ(hook_calls().on_stop, 0);
    CHECK_EQ(service_manager_find_instance("unit-reentrant"), nullptr);
    CHECK(events_seen.empty());
}

TEST_CASE_FIXTURE(ReentryFixture, "an on_start may start another service") {
    // All four hooks are null, and such a service can still be started and stopped.
    const ServiceManifest other = {"unit-other", nullptr, nullptr, nullptr, nullptr};
    REQUIRE_EQ(service_manager_add(&other, false), ERROR_NONE);
    in_on_start = Reentry {Call::start, "unit-other"};

    CHECK_EQ(service_manager_start("unit-reentrant"), ERROR_NONE);
    CHECK_EQ(in_on_start.result, ERROR_NONE);
    CHECK_EQ(service_manager_get_state("unit-reentrant"), SERVICE_STATE_STARTED);
    CHECK_EQ(service_manager_get_state("unit-other"), SERVICE_STATE_STARTED);

    // The fixture knows only its own id, so this local manifest must be stopped and removed before
    // the case ends.
    CHECK_EQ(service_manager_stop("unit-other"), ERROR_NONE);
    CHECK_EQ(service_manager_remove("unit-other"), ERROR_NONE);
}

TEST_CASE_FIXTURE(ReentryFixture, "subscribers of the service events may stop and remove the service") {
    SUBCASE("a stop from the started event: the service ends up stopped, destroyed once") {
        in_started_event = Reentry {Call::stop, "unit-reentrant"};
        // The start succeeded and was announced, and the stop ran inside that announcement.
        // ERROR_NONE from start therefore does not promise that the service is still running when
        // the call returns.
        CHECK_EQ(service_manager_start("unit-reentrant"), ERROR_NONE);
        CHECK_EQ(in_started_event.result, ERROR_NONE);
        CHECK_EQ(service_manager_get_state("unit-reentrant"), SERVICE_STATE_STOPPED);
        CHECK_EQ(service_manager_find_instance("unit-reentrant"), nullptr);
        CHECK_EQ(hook_calls().on_stop, 1);
        CHECK_EQ(hook_calls().destroy, 1);
        CHECK(events_seen == std::vector {KERNEL_EVENT_SERVICE_STARTED, KERNEL_EVENT_SERVICE_STOPPED});
    }
    SUBCASE("a remove from the started event is refused: the service runs") {
        in_started_event = Reentry {Call::remove, "unit-reentrant"};
        CHECK_EQ(service_manager_start("unit-reentrant"), ERROR_NONE);
        // The state is already STARTED when the event goes out, so the usual refusal to remove a
        // running service applies.
        CHECK_EQ(in_started_event.result, ERROR_INVALID_STATE);
        CHECK_EQ(service_manager_get_state("unit-reentrant"), SERVICE_STATE_STARTED);
        CHECK_EQ(service_manager_find_manifest("unit-reentrant"), &manifest);
    }
    SUBCASE("a remove from the stopped event unregisters the service") {
        in_stopped_event = Reentry {Call::remove, "unit-reentrant"};
        REQUIRE_EQ(service_manager_start("unit-reentrant"), ERROR_NONE);
        // The outer stop still returns ERROR_NONE, although its manifest was unregistered before
        // it returned.
        CHECK_EQ(service_manager_stop("unit-reentrant"), ERROR_NONE);
        CHECK_EQ(in_stopped_event.result, ERROR_NONE);
        CHECK_EQ(service_manager_find_manifest("unit-reentrant"), nullptr);
        CHECK_EQ(hook_calls().destroy, 1);
    }
}

namespace {

// Set in the parent before each child is made; the child starts with the same value.
Call call_in_create = Call::none;

// The results are dropped because the call is expected not to return. Reaching the end of this
// hook would let the start carry on, and the exit checks would then fail.
void* calling_create_service(const ServiceManifest* /*manifest*/) {
    switch (call_in_create) {
    case Call::start: (void)service_manager_start("unit-creating"); break;
    case Call::stop: (void)service_manager_stop("unit-creating"); break;
    case Call::remove: (void)service_manager_remove("unit-creating"); break;
    case Call::none: (void)service_manager_find_instance("unit-creating"); break;
    }
    return nullptr;
}

void ignore_data(const ServiceManifest* /*manifest*/, void* /*data*/) {}

} // namespace

TEST_CASE("a manager call from create_service ends the process with a fatal check instead of blocking") {
    static const ServiceManifest creating = {"unit-creating", calling_create_service, ignore_data, nullptr,
                                             nullptr};
    // Registered once for all rounds. Only the children start the service, so in this process it
    // never runs and the final remove succeeds.
    REQUIRE_EQ(service_manager_add(&creating, false), ERROR_NONE);
    // Call::none stands for find_instance (and get_state, which uses it).
    for (const Call call : {Call::start, Call::stop, Call::remove, Call::none}) {
        const std::string what = name_of(call);
        CAPTURE(what);
        call_in_create = call;
        const ChildResult result = run_in_child([] {
            // Should the call block after all, the child ends by the alarm
            // signal instead of holding up the suite.
            alarm(60);
            (void)service_manager_start("unit-creating");
        });
        // Tells an ordinary exit from an end by the alarm signal, which is how a blocked call
        // would show.
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 1);
        // The match stops after "at " so that the source position which follows is left open.
        CHECK_NE(result.out.find("Check failed: !called_from_create_service\n\tat "), std::string::npos);
    }
    CHECK_EQ(service_manager_remove("unit-creating"), ERROR_NONE);
}
