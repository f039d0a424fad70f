// References and parent/child links, with the checks that end the process.
#include "support/test_driver.h"

#include "child_process.h"

#include <doctest/doctest.h>

#include <csignal>
#include <string>
#include <vector>

using namespace nimbra::test;

namespace {

// Exercises reference counting and parent/child links, checking each result code in turn. Calls
// meant to end the process go through run_in_child, and the test then inspects how that child
// ended and what it printed. Drivers are declared before devices and parents before their
// children, because C++ destroys locals in reverse and each TestDevice brings itself down: a child
// must leave before its parent. The path here has to match the one device.cpp prints for itself.
const std::string DEVICE_SOURCE = std::string(NIMBRA_SOURCE_DIR) + "/NimbraKernel/source/device.cpp";

// Returning true asks device_for_each_child to go on, so the vector behind context gathers the
// children in visiting order.
bool collect(Device* device, void* context) {
    static_cast<std::vector<Device*>*>(context)->push_back(device);
    return true;
}

std::vector<Device*> children_of(Device* device) {
    std::vector<Device*> children;
    device_for_each_child(device, &children, collect);
    return children;
}

// The fatal check's two lines: the condition, then the position in device.cpp.
void check_fatal(const ChildResult& child, const std::string& condition) {
    CHECK(child.exited);
    // A fatal check exits with code 1, while a failed standard assertion dies by a signal, so this
    // tells the two apart.
    CHECK(child.exit_code == 1);
    // The text stops at the colon before the line number, so moving the check within device.cpp
    // does not break the test.
    CHECK(child.out.find("Check failed: " + condition + "\n\tat " + DEVICE_SOURCE + ":") != std::string::npos);
    CHECK(child.out.find("Task: test_runner") != std::string::npos);
}

} // namespace

TEST_CASE("device references block destruct, and only destruct") {
    RegisteredDriver driver("ref_driver", "test,ref");
    TestDevice device("ref-device");
    Device* subject = &device.device;

    CHECK(device_get(subject) == ERROR_INVALID_STATE);

    REQUIRE(device_construct_add_start(subject, "test,ref") == ERROR_NONE);
    // Two references are taken, so the first device_put leaves one and destruct stays busy; the
    // second put frees the device.
    REQUIRE(device_get(subject) == ERROR_NONE);
    REQUIRE(device_get(subject) == ERROR_NONE);
    // Busy comes before the state: the device is also started and added.
    CHECK(device_destruct(subject) == ERROR_RESOURCE_BUSY);
    CHECK(device_stop(subject) == ERROR_NONE);
    CHECK(device_remove(subject) == ERROR_NONE);
    CHECK(device_destruct(subject) == ERROR_RESOURCE_BUSY);
    device_put(subject);
    CHECK(device_destruct(subject) == ERROR_RESOURCE_BUSY);
    device_put(subject);
    CHECK(device_destruct(subject) == ERROR_NONE);
}

TEST_CASE("device_put without a reference ends the process") {
    const ChildResult child = run_in_child([] {
        TestDevice device("unreferenced");
        device_construct(&device.device);
        device_put(&device.device);
    });
    check_fatal(child, "internal->ref_count > 0");
}

TEST_CASE("device children: recorded on add in order, dropped on remove") {
    RegisteredDriver driver("family_driver", "test,family");
    TestDevice parent("parent");
    TestDevice first("first-child", &parent.device);
    TestDevice second("second-child");

    REQUIRE(device_construct_add(&parent.device, "test,family") == ERROR_NONE);
    // The first child already names its parent, but the link counts from device_add on, so the
    // parent still has none.
    CHECK(device_get_child_count(&parent.device) == 0);
    CHECK(children_of(&parent.device).empty());

    REQUIRE(device_construct_add(&first.device, "test,family") == ERROR_NONE);
    REQUIRE(device_construct(&second.device) == ERROR_NONE);
    // The second child gets its parent after construct instead of through its constructor, and
    // before the add that records the link.
    device_set_parent(&second.device, &parent.device);
    CHECK(device_get_parent(&second.device) == &parent.device);
    device_set_driver(&second.device, &driver.driver);
    REQUIRE(device_add(&second.device) == ERROR_NONE);
    CHECK(children_of(&parent.device) == std::vector<Device*> {&first.device, &second.device});

    // Started children and a started parent do not change the links.
    REQUIRE(device_start(&parent.device) == ERROR_NONE);
    REQUIRE(device_start(&first.device) == ERROR_NONE);
    CHECK(device_get_child_count(&parent.device) == 2);

    // Removing the parent does not look at its children; destructing it waits for them.
    REQUIRE(device_stop(&parent.device) == ERROR_NONE);
    CHECK(device_remove(&parent.device) == ERROR_NONE);
    // Children give ERROR_INVALID_STATE here, unlike held references, which give
    // ERROR_RESOURCE_BUSY.
    CHECK(device_destruct(&parent.device) == ERROR_INVALID_STATE);

    REQUIRE(device_stop(&first.device) == ERROR_NONE);
    REQUIRE(device_remove(&first.device) == ERROR_NONE);
    CHECK(children_of(&parent.device) == std::vector<Device*> {&second.device});
    CHECK(device_destruct(&parent.device) == ERROR_INVALID_STATE);

    REQUIRE(device_remove(&second.device) == ERROR_NONE);
    CHECK(device_get_child_count(&parent.device) == 0);
    CHECK(device_destruct(&parent.device) == ERROR_NONE);
}

TEST_CASE("device_for_each_child stops when the visitor says so") {
    RegisteredDriver driver("brood_driver", "test,brood");
    TestDevice parent("brood-parent");
    TestDevice first("brood-first", &parent.device);
    TestDevice second("brood-second", &parent.device);
    REQUIRE(device_construct_add(&parent.device, "test,brood") == ERROR_NONE);
    REQUIRE(device_construct_add(&first.device, "test,brood") == ERROR_NONE);
    REQUIRE(device_construct_add(&second.device, "test,brood") == ERROR_NONE);

    int calls = 0;
    device_for_each_child(&parent.device, &calls, [](Device*, void* context) {
        ++*static_cast<int*>(context);
        return false;
    });
    // There are two children, so a loop that ignored the false would count 2.
    CHECK(calls == 1);
}

TEST_CASE("adding a child whose parent is not added ends the process") {
    const ChildResult child = run_in_child([] {
        TestDevice parent("unadded-parent");
        TestDevice orphan("orphan", &parent.device);
        // The parent is constructed but not added, so its state can be read and the check on added
        // is the one that fails.
        device_construct(&parent.device);
        device_construct(&orphan.device);
        device_add(&orphan.device);
    });
    check_fatal(child, "device->internal->state.added");
}

TEST_CASE("adding a child whose parent was never constructed ends the process in a check, not a crash") {
    const ChildResult child = run_in_child([] {
        TestDevice parent("unconstructed-parent");
        TestDevice orphan("orphan", &parent.device);
        // Just the orphan is constructed. The parent's record is zero-filled, so its internal
        // pointer is null and has to be checked before the state behind it is read.
        device_construct(&orphan.device);
        device_add(&orphan.device);
    });
    check_fatal(child, "device->internal != nullptr");
}

TEST_CASE("setting the parent of a started device aborts through the standard assertion") {
    const ChildResult child = run_in_child([] {
        RegisteredDriver driver("abort_driver", "test,abort");
        TestDevice device("started-orphan");
        device_construct_add_start(&device.device, "test,abort");
        // The device has no parent to begin with, so even a call that changes nothing is refused
        // once it is started.
        device_set_parent(&device.device, nullptr);
    });
    CHECK(child.signaled);
    CHECK(child.signal == SIGABRT);
    CHECK(child.err.find(DEVICE_SOURCE + ":") != std::string::npos);
    // The signature and the quoting below follow glibc's assert output, which goes to stderr; a
    // standard assertion exists only in builds without NDEBUG.
    CHECK(child.err.find("void device_set_parent(Device*, Device*)") != std::string::npos);
    CHECK(child.err.find("Assertion `!device->internal->state.started' failed") != std::string::npos);
    // The log written before the abort is not lost.
    CHECK(child.out.find("bound abort_driver to started-orphan") != std::string::npos);
}
