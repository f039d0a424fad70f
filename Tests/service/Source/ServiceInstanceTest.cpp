/*
 * Checks a service instance on its own, without the service manager: what construction sets, which
 * states allow destruction, and what is left afterwards. The manifest's hooks write into one
 * record shared by all cases, which the fixture resets before a case starts. Cases then compare
 * the instance's fields with what the hooks were given. The log lines are checked from a child
 * process, whose output can be captured.
 */
#include <nimbra/service/service_instance.h>

#include "allocation_failure.h"
#include "child_process.h"
#include "service_hooks.h"

#include <doctest/doctest.h>

#include <string>

using namespace nimbra::test;

namespace {

// Only the address is compared: it is a non-null pointer that the cases can recognise.
int service_data = 0;

// The runner builds a new fixture for each case and for each pass through a subcase, so no
// instance carries over.
struct InstanceFixture {
    InstanceFixture() {
        // The reset comes first so that it cannot wipe the pointer set after it.
        reset_hook_calls();
        hook_calls().created_data = &service_data;
    }
    // A member, not a temporary, because the instance keeps the manifest's address and the cases
    // compare it.
    const ServiceManifest manifest = recording_manifest("unit-instance");
    // Value-initialised, so its pointers are null until construction; the cases on failed or
    // absent construction rely on that.
    ServiceInstance instance {};
};

} // namespace

TEST_CASE_FIXTURE(InstanceFixture, "construction ties the manifest to the created data, in state stopped") {
    REQUIRE_EQ(service_instance_construct(&instance, &manifest), ERROR_NONE);
    CHECK_NE(instance.internal, nullptr);
    CHECK_EQ(service_instance_get_manifest(&instance), &manifest);
    CHECK_EQ(service_instance_get_data(&instance), &service_data);
    CHECK_EQ(hook_calls().create, 1);
    CHECK_EQ(hook_calls().create_manifest, &manifest);
    CHECK_EQ(service_instance_get_state(&instance), SERVICE_STATE_STOPPED);
    // Neither start nor stop hook belongs to construction.
    CHECK_EQ(hook_calls().on_start, 0);
    CHECK_EQ(service_instance_destruct(&instance), ERROR_NONE);
}

TEST_CASE_FIXTURE(InstanceFixture, "destruction hands the data to destroy_service and clears the instance") {
    REQUIRE_EQ(service_instance_construct(&instance, &manifest), ERROR_NONE);
    CHECK_EQ(service_instance_destruct(&instance), ERROR_NONE);
    CHECK_EQ(hook_calls().destroy, 1);
    CHECK_EQ(hook_calls().destroy_manifest, &manifest);
    CHECK_EQ(hook_calls().destroy_data, &service_data);
    CHECK_EQ(instance.internal, nullptr);
    CHECK_EQ(instance.data, nullptr);
    // Destruction clears the private part and the data but leaves this pointer.
    CHECK_EQ(instance.manifest, &manifest);
}

TEST_CASE_FIXTURE(InstanceFixture, "only a stopped instance can be destructed") {
    REQUIRE_EQ(service_instance_construct(&instance, &manifest), ERROR_NONE);
    // Kept to show that a refused destruction neither frees nor replaces the private part.
    ServiceInstanceInternal* const internal = instance.internal;
    const ServiceState not_stopped[] = {SERVICE_STATE_STARTING, SERVICE_STATE_STARTED, SERVICE_STATE_STOPPING};
    for (const ServiceState state : not_stopped) {
        CAPTURE(state);
        // Sets the state directly, so the instance gets there without a start or stop hook.
        service_instance_set_state(&instance, state);
        CHECK_EQ(service_instance_get_state(&instance), state);
        CHECK_EQ(service_instance_destruct(&instance), ERROR_INVALID_STATE);
        // Unchanged, and no hook called.
        CHECK_EQ(instance.internal, internal);
        CHECK_EQ(instance.data, &service_data);
        CHECK_EQ(hook_calls().destroy, 0);
    }
    // The same instance can be destructed once it is stopped, so the three refusals did no damage;
    // destroy goes from 0 to 1 only now.
    service_instance_set_state(&instance, SERVICE_STATE_STOPPED);
    CHECK_EQ(service_instance_destruct(&instance), ERROR_NONE);
    CHECK_EQ(hook_calls().destroy, 1);
}

TEST_CASE_FIXTURE(InstanceFixture, "a create_service that returns null gives an instance without data") {
    hook_calls().created_data = nullptr;
    // Null data is no error: construction still reports ERROR_NONE.
    REQUIRE_EQ(service_instance_construct(&instance, &manifest), ERROR_NONE);
    CHECK_EQ(instance.data, nullptr);
    CHECK_EQ(service_instance_destruct(&instance), ERROR_NONE);
    CHECK_EQ(hook_calls().destroy_data, nullptr);
}

TEST_CASE_FIXTURE(InstanceFixture, "without memory for the private part nothing is called and nothing set") {
    const ServiceManifest other = recording_manifest("other");
    // A different manifest is put in first, so that a write to the field before the failed
    // allocation would show.
    instance.manifest = &other;
    {
        // The inner scope limits the failure to the construction; the checks below run after it
        // has ended.
        FailNothrowAllocation failure;
        CHECK_EQ(service_instance_construct(&instance, &manifest), ERROR_OUT_OF_MEMORY);
    }
    CHECK_EQ(instance.internal, nullptr);
    CHECK_EQ(instance.manifest, &other);
    CHECK_EQ(instance.data, nullptr);
    CHECK_EQ(hook_calls().create, 0);
}

TEST_CASE_FIXTURE(InstanceFixture, "an instance that is not constructed cannot be destructed") {
    // The case runs once per subcase, and the checks at the end apply to both.
    SUBCASE("never constructed") {}
    SUBCASE("already destructed") {
        REQUIRE_EQ(service_instance_construct(&instance, &manifest), ERROR_NONE);
        REQUIRE_EQ(service_instance_destruct(&instance), ERROR_NONE);
        // The valid destruction has already called destroy_service once; without this reset the
        // final count of 0 could not hold.
        reset_hook_calls();
    }
    CHECK_EQ(service_instance_destruct(&instance), ERROR_INVALID_STATE);
    CHECK_EQ(hook_calls().destroy, 0);
}

TEST_CASE("a manifest without create and destroy hooks still gives an instance") {
    // The id comes first, followed by four null hooks.
    const ServiceManifest bare = {"bare", nullptr, nullptr, nullptr, nullptr};
    ServiceInstance instance {};
    REQUIRE_EQ(service_instance_construct(&instance, &bare), ERROR_NONE);
    CHECK_EQ(instance.data, nullptr);
    CHECK_EQ(service_instance_destruct(&instance), ERROR_NONE);
    CHECK_EQ(instance.internal, nullptr);
}

TEST_CASE_FIXTURE(InstanceFixture, "construction and destruction log at debug level under \"service_instance\"") {
    const ChildResult result = run_in_child([&] {
        service_instance_construct(&instance, &manifest);
        service_instance_destruct(&instance);
    });
    // The timestamp varies, so one search stops at its opening bracket and the next starts at its
    // closing one.
    CHECK_NE(result.out.find("\033[36m D ("), std::string::npos);
    CHECK_NE(result.out.find(") service_instance construct unit-instance\033[0m\n"), std::string::npos);
    CHECK_NE(result.out.find(") service_instance destruct unit-instance\033[0m\n"), std::string::npos);
    // Neither text is contained in the other, so each search finds its own line and the positions
    // give the order.
    CHECK_LT(result.out.find("construct unit-instance"), result.out.find("destruct unit-instance"));
}
