/*
 * Exercises the service manager's registration, start and stop calls through their return codes,
 * the hook counters and the published events. Most cases run on ManagerFixture, which clears the
 * shared hook record and event list, subscribes a recorder to both service events and supplies a
 * manifest that the case itself must add. The registry outlives a case, so what a case registers
 * has to be removed by it or by the fixture's destructor. Checks of log text make the call in a
 * child process and read its output. The last case has hooks and a subscriber of its own, which
 * query the manager in mid-operation and leave their findings in file-level variables.
 */
#include <nimbra/service/service_manager.h>
#include <nimbra/system_event.h>

#include "allocation_failure.h"
#include "child_process.h"
#include "service_hooks.h"

#include <doctest/doctest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace nimbra::test;

namespace {

// Holds the id as a bare pointer, not a copied string, so that cases can tell the caller's storage
// from the manifest's. The text is not owned.
struct ServiceEvent {
    KernelEventType type;
    const char* id;
    size_t data_size;
};

std::vector<ServiceEvent> service_events;

// The event data is the address of an id pointer, not the text itself, hence the extra
// dereference. Events of both subscribed types are recorded, whichever service they name.
void record_service_event(const KernelEvent* event, void* /*context*/) {
    // The payload is valid only now: keep the id pointer it holds.
    service_events.push_back({event->type, *static_cast<const char* const*>(event->data), event->data_size});
}

// One registered manifest with recording hooks, and the service events seen.
// Whatever a case leaves behind is stopped and removed.
struct ManagerFixture {
    // The manifest is not added here, so a case can choose auto-start or test an id that is not
    // registered.
    ManagerFixture() {
        reset_hook_calls();
        service_events.clear();
        system_event_subscribe(KERNEL_EVENT_SERVICE_STARTED, record_service_event, nullptr);
        system_event_subscribe(KERNEL_EVENT_SERVICE_STOPPED, record_service_event, nullptr);
    }
    // Unsubscribing comes first, so the cleanup stop records no event. Stop must precede remove,
    // because a running service refuses removal with ERROR_INVALID_STATE. Both results are
    // ignored: a case that has already cleaned up gets ERROR_NOT_FOUND here.
    ~ManagerFixture() {
        system_event_unsubscribe(KERNEL_EVENT_SERVICE_STARTED, record_service_event);
        system_event_unsubscribe(KERNEL_EVENT_SERVICE_STOPPED, record_service_event);
        service_manager_stop(manifest.id);
        service_manager_remove(manifest.id);
    }
    // Lookups return this object's address, so it must outlive its registration. Members are
    // destroyed after the destructor body, so it is still alive during the cleanup.
    const ServiceManifest manifest = recording_manifest("unit-service");
};

// Changes that the body makes to the manager or the hook record stay in the child process; only
// the text comes back.
std::string log_of(const std::function<void()>& body) {
    return run_in_child(body).out;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_CASE_FIXTURE(ManagerFixture, "a second manifest with a registered id is refused and logged; the first stays") {
    const ServiceManifest impostor = recording_manifest("unit-service");
    REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
    // Both manifests have equal fields, so only the address compared below shows which one stayed.
    // Adding the very same object again is refused just like the impostor.
    CHECK_EQ(service_manager_add(&impostor, false), ERROR_INVALID_ARGUMENT);
    CHECK_EQ(service_manager_add(&manifest, false), ERROR_INVALID_ARGUMENT);
    CHECK_EQ(service_manager_find_manifest("unit-service"), &manifest);

    const std::string out = log_of([&] { service_manager_add(&impostor, false); });
    // What stands between the parentheses is not checked, so the log line is matched in two pieces
    // around it.
    CHECK(contains(out, "\033[1;31m E ("));
    CHECK(contains(out, ") service_registration Manifest with id 'unit-service' is already registered\033[0m\n"));
    // One removal is enough.
    CHECK_EQ(service_manager_remove("unit-service"), ERROR_NONE);
    CHECK_EQ(service_manager_find_manifest("unit-service"), nullptr);
}

TEST_CASE_FIXTURE(ManagerFixture, "the manager keeps its own copy of the id") {
    char id[] = "unit-copied";
    // The manifest's id points into the local array, so the write below turns it into
    // "Xnit-copied" while the manager still finds it as "unit-copied".
    ServiceManifest copied = recording_manifest(id);
    REQUIRE_EQ(service_manager_add(&copied, false), ERROR_NONE);
    // The key must not follow the caller's text.
    id[0] = 'X';
    CHECK_EQ(service_manager_find_manifest("unit-copied"), &copied);
    // The fixture removes only "unit-service", and this manifest ends with the case, so it has to
    // be unregistered here.
    CHECK_EQ(service_manager_remove("unit-copied"), ERROR_NONE);
}

TEST_CASE_FIXTURE(ManagerFixture, "ids are exact, case-sensitive strings") {
    REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
    // Each near miss rules out one loose way of matching: ignoring case, trimming spaces,
    // accepting a prefix, or treating an empty id as a wildcard.
    for (const char* other : {"Unit-service", "unit-service ", "unit-servic", ""}) {
        CAPTURE(other);
        CHECK_EQ(service_manager_find_manifest(other), nullptr);
        CHECK_EQ(service_manager_start(other), ERROR_NOT_FOUND);
        CHECK_EQ(service_manager_remove(other), ERROR_NOT_FOUND);
    }
}

// doctest runs the case once per SUBCASE, with a new fixture each time, so the hook counts start
// from zero in each.
TEST_CASE_FIXTURE(ManagerFixture, "the error table: refused requests leave everything as it was") {
    SUBCASE("start, stop and remove of an id never registered") {
        CHECK_EQ(service_manager_start("unit-service"), ERROR_NOT_FOUND);
        CHECK_EQ(service_manager_stop("unit-service"), ERROR_NOT_FOUND);
        CHECK_EQ(service_manager_remove("unit-service"), ERROR_NOT_FOUND);
        CHECK_EQ(hook_calls().create, 0);
    }
    SUBCASE("stop of a registered service that is not running") {
        REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
        // The code is the same as for an unknown id; only find_manifest tells the two situations
        // apart.
        CHECK_EQ(service_manager_stop("unit-service"), ERROR_NOT_FOUND);
        CHECK_EQ(hook_calls().on_stop, 0);
        CHECK_EQ(service_manager_find_manifest("unit-service"), &manifest);
    }
    SUBCASE("start and remove of a running service") {
        REQUIRE_EQ(service_manager_add(&manifest, true), ERROR_NONE);
        ServiceInstance* const running = service_manager_find_instance("unit-service");
        REQUIRE_NE(running, nullptr);
        CHECK_EQ(service_manager_start("unit-service"), ERROR_INVALID_STATE);
        CHECK_EQ(service_manager_remove("unit-service"), ERROR_INVALID_STATE);
        // The running instance is untouched.
        CHECK_EQ(service_manager_find_instance("unit-service"), running);
        CHECK_EQ(service_manager_get_state("unit-service"), SERVICE_STATE_STARTED);
        CHECK_EQ(hook_calls().create, 1);
        CHECK_EQ(hook_calls().on_start, 1);
        CHECK_EQ(service_manager_find_manifest("unit-service"), &manifest);
    }
    // Reached after each subcase. The running service of the third one is stopped only later, by
    // the fixture.
    CHECK_EQ(hook_calls().destroy, 0);
}

TEST_CASE_FIXTURE(ManagerFixture, "without memory for the instance or its private part the start registers nothing") {
    REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
    // The first non-throwing allocation is the instance record, the second its private part.
    for (const int skip : {0, 1}) {
        CAPTURE(skip);
        {
            // The inner scope ends the failure before the lookups below. With skip 1 the record is
            // allocated and its private part refused, so a refused count of 1 shows that the start
            // gave up there.
            FailNothrowAllocation failure(skip);
            CHECK_EQ(service_manager_start("unit-service"), ERROR_OUT_OF_MEMORY);
            CHECK_EQ(failure.refused_count(), 1);
        }
        CHECK_EQ(service_manager_find_instance("unit-service"), nullptr);
        CHECK_EQ(service_manager_get_state("unit-service"), SERVICE_STATE_STOPPED);
        // Memory is obtained before create_service runs, so a start that fails here has no service
        // data to destroy.
        CHECK_EQ(hook_calls().create, 0);
        CHECK_EQ(hook_calls().on_start, 0);
        CHECK(service_events.empty());
    }
    // Memory back: the service starts.
    CHECK_EQ(service_manager_start("unit-service"), ERROR_NONE);
}

TEST_CASE_FIXTURE(ManagerFixture, "a failing on_start gives ERROR_RESOURCE whatever its code, and undoes the start") {
    // Paired by index with texts, which holds the wording that the log uses for each code.
    const error_t codes[] = {ERROR_RESOURCE, ERROR_TIMEOUT, ERROR_UNDEFINED, ERROR_RESOURCE_BUSY};
    const char* texts[] = {"resource", "timeout", "undefined", "resource busy"};
    REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
    for (size_t index = 0; index < std::size(codes); index++) {
        CAPTURE(codes[index]);
        // The reset replaces the whole record, so a start_result set before it would be lost.
        reset_hook_calls();
        hook_calls().start_result = codes[index];
        CHECK_EQ(service_manager_start("unit-service"), ERROR_RESOURCE);
        CHECK_EQ(service_manager_get_state("unit-service"), SERVICE_STATE_STOPPED);
        CHECK_EQ(service_manager_find_instance("unit-service"), nullptr);
        CHECK_EQ(hook_calls().create, 1);
        CHECK_EQ(hook_calls().destroy, 1);
        // A service whose start failed is destroyed without on_stop: that hook runs only for
        // services that did start.
        CHECK_EQ(hook_calls().on_stop, 0);
        CHECK_EQ(service_manager_find_manifest("unit-service"), &manifest);
        // The log names the hook's own code.
        const std::string out = log_of([] { service_manager_start("unit-service"); });
        CHECK(contains(out, ") service_registration Failed to start unit-service: " + std::string(texts[index]) +
                                "\033[0m\n"));
    }
    // None of the failed starts announced anything, not even a stop.
    CHECK(service_events.empty());
    CHECK_EQ(service_manager_remove("unit-service"), ERROR_NONE);
}

TEST_CASE_FIXTURE(ManagerFixture, "a failed auto-start leaves the manifest registered") {
    hook_calls().start_result = ERROR_TIMEOUT;
    // An error from add does not mean that the id is free. ERROR_INVALID_ARGUMENT came with
    // nothing new registered, but ERROR_RESOURCE from the auto-start leaves the manifest in place,
    // to be started again or removed.
    CHECK_EQ(service_manager_add(&manifest, true), ERROR_RESOURCE);
    CHECK_EQ(service_manager_find_manifest("unit-service"), &manifest);
    CHECK_EQ(service_manager_get_state("unit-service"), SERVICE_STATE_STOPPED);
}

TEST_CASE_FIXTURE(ManagerFixture, "start and stop announce the service with the id pointer that the caller passed") {
    REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
    // Same text, different storage from the manifest's id.
    const char caller_id[] = "unit-service";
    REQUIRE_EQ(service_manager_start(caller_id), ERROR_NONE);
    REQUIRE_EQ(service_manager_stop(caller_id), ERROR_NONE);
    REQUIRE_EQ(service_events.size(), 2u);
    CHECK_EQ(service_events[0].type, KERNEL_EVENT_SERVICE_STARTED);
    CHECK_EQ(service_events[0].id, caller_id);
    // This is the size of a 64-bit pointer, not of the text: "unit-service" has 12 characters.
    CHECK_EQ(service_events[0].data_size, 8u);
    CHECK_EQ(service_events[1].type, KERNEL_EVENT_SERVICE_STOPPED);
    CHECK_EQ(service_events[1].id, caller_id);
    CHECK_EQ(service_events[1].data_size, 8u);
}

TEST_CASE_FIXTURE(ManagerFixture, "an auto-start announces the manifest's own id") {
    REQUIRE_EQ(service_manager_add(&manifest, true), ERROR_NONE);
    REQUIRE_EQ(service_events.size(), 1u);
    // The add call takes no separate id, so the pointer announced is the one in the manifest.
    CHECK_EQ(service_events[0].id, manifest.id);
}

TEST_CASE_FIXTURE(ManagerFixture, "the hooks get the instance and its data; a restart makes a new instance") {
    int data = 0;
    // The recording create hook hands out this address, which lets the checks follow one pointer
    // through on_start, on_stop and destroy.
    hook_calls().created_data = &data;
    REQUIRE_EQ(service_manager_add(&manifest, false), ERROR_NONE);
    REQUIRE_EQ(service_manager_start("unit-service"), ERROR_NONE);
    ServiceInstance* const instance = service_manager_find_instance("unit-service");
    CHECK_EQ(hook_calls().start_instance, instance);
    CHECK_EQ(hook_calls().start_data, &data);
    CHECK_EQ(service_instance_get_manifest(instance), &manifest);

    REQUIRE_EQ(service_manager_stop("unit-service"), ERROR_NONE);
    CHECK_EQ(hook_calls().stop_data, &data);
    CHECK_EQ(hook_calls().destroy_data, &data);

    REQUIRE_EQ(service_manager_start("unit-service"), ERROR_NONE);
    // The counts show that a second instance was made. Comparing addresses could not, since an
    // allocator may hand out the freed one again.
    CHECK_EQ(hook_calls().create, 2);
    CHECK_EQ(hook_calls().on_start, 2);
    CHECK_NE(service_manager_find_instance("unit-service"), nullptr);
}

// Without the fixture, the case resets the record and removes its local manifest itself. A null
// on_start counts as success, and a null on_stop does not keep destroy_service from running.
TEST_CASE("a manifest without on_start and on_stop starts and stops") {
    reset_hook_calls();
    const ServiceManifest quiet = {"unit-quiet", recording_create_service, recording_destroy_service, nullptr, nullptr};
    REQUIRE_EQ(service_manager_add(&quiet, false), ERROR_NONE);
    CHECK_EQ(service_manager_start("unit-quiet"), ERROR_NONE);
    CHECK_EQ(service_manager_get_state("unit-quiet"), SERVICE_STATE_STARTED);
    CHECK_EQ(service_manager_stop("unit-quiet"), ERROR_NONE);
    CHECK_EQ(service_manager_get_state("unit-quiet"), SERVICE_STATE_STOPPED);
    CHECK_EQ(hook_calls().destroy, 1);
    CHECK_EQ(service_manager_remove("unit-quiet"), ERROR_NONE);
}

namespace {

// Both observing hooks write the first two variables, so the values from on_start must be checked
// before the stop overwrites them.
ServiceState state_during_hook = SERVICE_STATE_STOPPED;
ServiceInstance* instance_during_hook = nullptr;
ServiceState state_in_event = SERVICE_STATE_STOPPED;

// Hooks and a subscriber that call back into the manager: none of them runs
// with a registry lock held, so none of these calls blocks.
error_t observing_on_start(ServiceInstance* /*instance*/, void* /*data*/) {
    state_during_hook = service_manager_get_state("unit-observed");
    instance_during_hook = service_manager_find_instance("unit-observed");
    return ERROR_NONE;
}

void observing_on_stop(ServiceInstance* /*instance*/, void* /*data*/) {
    state_during_hook = service_manager_get_state("unit-observed");
    instance_during_hook = service_manager_find_instance("unit-observed");
}

void observing_subscriber(const KernelEvent* /*event*/, void* /*context*/) {
    state_in_event = service_manager_get_state("unit-observed");
}

} // namespace

TEST_CASE("hooks and subscribers may call the manager and see the state in between") {
    const ServiceManifest observed = {"unit-observed", recording_create_service, recording_destroy_service,
                                      observing_on_start, observing_on_stop};
    system_event_subscribe(KERNEL_EVENT_SERVICE_STARTED, observing_subscriber, nullptr);
    system_event_subscribe(KERNEL_EVENT_SERVICE_STOPPED, observing_subscriber, nullptr);
    REQUIRE_EQ(service_manager_add(&observed, false), ERROR_NONE);

    REQUIRE_EQ(service_manager_start("unit-observed"), ERROR_NONE);
    CHECK_EQ(state_during_hook, SERVICE_STATE_STARTING);
    // The instance is registered before on_start runs, and the one seen there is the one that
    // stays.
    CHECK_EQ(instance_during_hook, service_manager_find_instance("unit-observed"));
    CHECK_EQ(state_in_event, SERVICE_STATE_STARTED);

    REQUIRE_EQ(service_manager_stop("unit-observed"), ERROR_NONE);
    CHECK_EQ(state_during_hook, SERVICE_STATE_STOPPING);
    // During on_stop the instance can still be found; it is dropped between that hook and the
    // stopped event.
    CHECK_NE(instance_during_hook, nullptr);
    // The stop event comes after the instance is gone.
    CHECK_EQ(state_in_event, SERVICE_STATE_STOPPED);

    system_event_unsubscribe(KERNEL_EVENT_SERVICE_STARTED, observing_subscriber);
    system_event_unsubscribe(KERNEL_EVENT_SERVICE_STOPPED, observing_subscriber);
    CHECK_EQ(service_manager_remove("unit-observed"), ERROR_NONE);
}
