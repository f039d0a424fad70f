/*
 * Checks the file system registry against fakes whose answers the tests set and whose received
 * arguments they read back. The fixture subscribes one listener to the mounted and unmounted
 * events, and that listener appends to a global list which each fixture clears first. Records are
 * created through the fixture and read back by walking the registry, so the order and membership
 * checks rest on the walk itself. Misuse that ends the process runs in a child process, while
 * changes that must wait for a walk run in a second task that signals a semaphore when done.
 */
#include "nimbra/filesystem/file_system.h"
#include "nimbra/system_event.h"

#include "allocation_failure.h"
#include "child_process.h"
#include "fatal_check_result.h"

#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include <doctest/doctest.h>

#include <cstring>
#include <functional>
#include <vector>

using nimbra::test::check_ended_by_fatal_check;
using nimbra::test::run_in_child;

namespace {

// A file system whose operations answer as told and record what they got.
struct FakeFileSystem {
    bool mounted = false;
    error_t mount_result = ERROR_NONE;
    error_t unmount_result = ERROR_NONE;
    char* path_buffer = nullptr;
    size_t path_size = 0;

    static FakeFileSystem& of(void* data) { return *static_cast<FakeFileSystem*>(data); }

    static error_t mount(void* data) {
        FakeFileSystem& fake = of(data);
        // A refused mount leaves the flag as it was, so the flag tells whether the fake is
        // mounted, not whether the last call succeeded.
        if (fake.mount_result == ERROR_NONE) fake.mounted = true;
        return fake.mount_result;
    }
    static error_t unmount(void* data) {
        FakeFileSystem& fake = of(data);
        if (fake.unmount_result == ERROR_NONE) fake.mounted = false;
        return fake.unmount_result;
    }
    static bool is_mounted(void* data) { return of(data).mounted; }
    // Leaves the buffer unwritten and answers with an error, so a test can see that the pointer,
    // the size and the result all pass through unchanged.
    static error_t get_path(void* data, char* path, size_t pathSize) {
        of(data).path_buffer = path;
        of(data).path_size = pathSize;
        return ERROR_BUFFER_OVERFLOW;
    }
};

// Filled by position: mount and unmount have the same signature, so swapping them would still
// compile.
const FileSystemApi fake_api = {FakeFileSystem::mount, FakeFileSystem::unmount, FakeFileSystem::is_mounted,
                                FakeFileSystem::get_path};

struct HeardEvent {
    KernelEventType type;
    FileSystem* fs;
    size_t data_size;
};

// Global because the listener is subscribed with a null context and has no other way to reach the
// test.
std::vector<HeardEvent> heard;

// The event data is read as a pointer to a FileSystem pointer, and the values are copied out
// during the call, so no pointer into the event is kept.
void hear(const KernelEvent* event, void*) {
    heard.push_back({event->type, *static_cast<FileSystem* const*>(event->data), event->data_size});
}

// Takes a snapshot. Callers can then remove records while looping over the result, which they
// could not do inside the walk.
std::vector<FileSystem*> registered() {
    std::vector<FileSystem*> seen;
    file_system_for_each(&seen, [](FileSystem* fs, void* context) {
        static_cast<std::vector<FileSystem*>*>(context)->push_back(fs);
        return true;
    });
    return seen;
}

// Listens to both events; at the end unmounts the fakes and empties the registry.
struct Registry {
    FakeFileSystem fakes[3];

    Registry() {
        // Events of an earlier test case may still be in the global list.
        heard.clear();
        system_event_subscribe(KERNEL_EVENT_FILE_SYSTEM_MOUNTED, hear, nullptr);
        system_event_subscribe(KERNEL_EVENT_FILE_SYSTEM_UNMOUNTED, hear, nullptr);
    }
    ~Registry() {
        // Removing a mounted file system ends the process, so the flags are reset first. Setting
        // them directly emits no event, unlike an unmount.
        for (FakeFileSystem& fake : fakes) fake.mounted = false;
        for (FileSystem* fs : registered()) file_system_remove(fs);
        system_event_unsubscribe(KERNEL_EVENT_FILE_SYSTEM_MOUNTED, hear);
        system_event_unsubscribe(KERNEL_EVENT_FILE_SYSTEM_UNMOUNTED, hear);
    }

    // The fake's address becomes the record's data, which is how the static functions find their
    // object again. The same index may be added more than once.
    FileSystem* add(int index) { return file_system_add(&fake_api, &fakes[index]); }
};

} // namespace

TEST_CASE_FIXTURE(Registry, "file systems are walked in order of addition, and a false answer stops the walk") {
    FileSystem* a = add(0);
    FileSystem* b = add(1);
    FileSystem* c = add(2);
    CHECK_EQ(registered(), std::vector<FileSystem*> {a, b, c});

    std::vector<FileSystem*> seen;
    file_system_for_each(&seen, [](FileSystem* fs, void* context) {
        static_cast<std::vector<FileSystem*>*>(context)->push_back(fs);
        return false;
    });
    CHECK_EQ(seen, std::vector<FileSystem*> {a});

    // Taking out the middle record shows that its neighbours stay linked and in order.
    file_system_remove(b);
    CHECK_EQ(registered(), std::vector<FileSystem*> {a, c});
}

TEST_CASE_FIXTURE(Registry, "adding one pair twice gives two records with their fields filled in") {
    FileSystem* first = add(0);
    FileSystem* second = add(0);
    CHECK_NE(first, second);
    CHECK_EQ(registered(), std::vector<FileSystem*> {first, second});
    CHECK_EQ(second->api, &fake_api);
    CHECK_EQ(second->data, &fakes[0]);
    CHECK_EQ(file_system_get_owner(second), nullptr);
}

TEST_CASE_FIXTURE(Registry, "mount and unmount emit one event carrying the record on success, none on failure") {
    struct Case {
        const char* name;
        bool unmount;
        error_t result;
    };
    const Case cases[] = {
        {"mount succeeds", false, ERROR_NONE},
        {"mount fails", false, ERROR_RESOURCE},
        {"unmount succeeds", true, ERROR_NONE},
        {"unmount fails", true, ERROR_RESOURCE},
    };
    // All four rows use this one record in turn, and the fake's flag after each is true, true,
    // false, false.
    FileSystem* fs = add(0);
    for (const Case& c : cases) {
        CAPTURE(c.name);
        heard.clear();
        // Both results are set, but each row calls only one of the two operations.
        fakes[0].mount_result = fakes[0].unmount_result = c.result;
        CHECK_EQ(c.unmount ? file_system_unmount(fs) : file_system_mount(fs), c.result);
        if (c.result != ERROR_NONE) {
            CHECK(heard.empty());
            continue;
        }
        // Stops the test here if no event came, as the checks below index the first element.
        REQUIRE_EQ(heard.size(), 1u);
        CHECK_EQ(heard[0].type, c.unmount ? KERNEL_EVENT_FILE_SYSTEM_UNMOUNTED : KERNEL_EVENT_FILE_SYSTEM_MOUNTED);
        CHECK_EQ(heard[0].fs, fs);
        // The payload is the pointer to the record, 8 bytes on a 64-bit host, not the record
        // itself.
        CHECK_EQ(heard[0].data_size, 8u);
    }
}

TEST_CASE_FIXTURE(Registry, "is-mounted, path and owner reach the record and its file system") {
    FileSystem* fs = add(0);
    CHECK_FALSE(file_system_is_mounted(fs));
    fakes[0].mounted = true;
    CHECK(file_system_is_mounted(fs));

    char path[16];
    CHECK_EQ(file_system_get_path(fs, path, sizeof(path)), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(fakes[0].path_buffer, path);
    CHECK_EQ(fakes[0].path_size, sizeof(path));

    int owner = 0;
    file_system_set_owner(fs, &owner);
    CHECK_EQ(file_system_get_owner(fs), &owner);
}

TEST_CASE_FIXTURE(Registry, "removing a record the registry does not hold changes nothing and frees nothing") {
    FileSystem* held = add(0);
    // On the stack: freeing it would be caught by the address sanitizer.
    FileSystem stranger {&fake_api, &fakes[1], nullptr};
    file_system_remove(&stranger);
    CHECK_EQ(registered(), std::vector<FileSystem*> {held});
    CHECK_EQ(stranger.data, &fakes[1]);
}

TEST_CASE_FIXTURE(Registry, "a callback may walk the registry again and mount from inside the walk") {
    add(0);
    add(1);
    struct Walk {
        int pairs = 0;
    } walk;
    // The inner walk counts both records for each of the two outer ones, 2 * 2 = 4. A failed mount
    // would return false and end the outer walk early, leaving 2.
    file_system_for_each(&walk, [](FileSystem* fs, void* context) {
        file_system_for_each(context, [](FileSystem*, void* inner) {
            static_cast<Walk*>(inner)->pairs++;
            return true;
        });
        return file_system_mount(fs) == ERROR_NONE;
    });
    CHECK_EQ(walk.pairs, 4);
    CHECK_EQ(heard.size(), 2u);
}

TEST_CASE_FIXTURE(Registry, "add and remove end the process when they break their rules") {
    struct Case {
        const char* name;
        std::function<void()> misuse;
        const char* condition;
    };
    // The walks below need at least one record, or their callback would not run and nothing would
    // be refused.
    FileSystem* fs = add(0);
    // Wraps a callback into a function that starts the walk only when the child calls it. The
    // pointer is captured by value because the parameter is gone by then.
    const auto from_inside_walk = [](bool (*callback)(FileSystem*, void*)) {
        return [callback] { file_system_for_each(nullptr, callback); };
    };
    const Case cases[] = {
        {"add from inside a walk", from_inside_walk([](FileSystem* fs, void*) {
             file_system_add(fs->api, fs->data);
             return true;
         }),
         "!ledger.is_locked()"},
        {"remove from inside a walk", from_inside_walk([](FileSystem* fs, void*) {
             file_system_remove(fs);
             return true;
         }),
         "!ledger.is_locked()"},
        {"remove while mounted",
         [this, fs] {
             // Set in the child's copy of the fake, so the parent's record stays unmounted for the
             // fixture's cleanup.
             fakes[0].mounted = true;
             file_system_remove(fs);
         },
         "!file_system_is_mounted(fs)"},
        {"add out of memory",
         [] {
             // A named object, so that it lives until the lambda ends and covers the add.
             nimbra::test::FailNothrowAllocation fail;
             file_system_add(&fake_api, nullptr);
         },
         "fs != nullptr"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        check_ended_by_fatal_check(run_in_child(c.misuse), c.condition);
    }
}

namespace {

// Runs one registry change in a task of higher priority than the test's, so
// that it starts at once and meets the lock of a walk in progress.
struct OtherTask {
    std::function<void()> change;
    bool done = false;
    // One semaphore per task object, given once, so a wait on it cannot be met by the other case's
    // task.
    SemaphoreHandle_t finished = xSemaphoreCreateBinary();
    ~OtherTask() { vSemaphoreDelete(finished); }

    static void main(void* parameter) {
        auto* task = static_cast<OtherTask*>(parameter);
        task->change();
        // Set before the semaphore is given, so whoever takes the semaphore finds the change
        // complete. The task then deletes itself, as a FreeRTOS task function must not return.
        task->done = true;
        xSemaphoreGive(task->finished);
        vTaskDelete(nullptr);
    }
};

struct WalkWithOtherTask {
    OtherTask* other;
    std::vector<FileSystem*> seen;
    std::vector<bool> other_done_during_walk;
};

} // namespace

TEST_CASE_FIXTURE(Registry, "an add or remove from another task waits for the walk to end, then happens") {
    FileSystem* a = add(0);
    FileSystem* b = add(1);
    FileSystem* added_by_other = nullptr;

    // Both lambdas refer to locals of this test, so their tasks must finish before it returns; the
    // wait after each walk sees to that.
    OtherTask adding {[&] { added_by_other = file_system_add(&fake_api, &fakes[2]); }};
    OtherTask removing {[&] { file_system_remove(a); }};
    struct Case {
        const char* name;
        OtherTask* other;
    };
    for (const Case& c : {Case {"add", &adding}, Case {"remove", &removing}}) {
        CAPTURE(c.name);
        WalkWithOtherTask walk {c.other, {}, {}};
        file_system_for_each(&walk, [](FileSystem* fs, void* context) {
            auto* walk = static_cast<WalkWithOtherTask*>(context);
            // Only the first callback starts the task, so the change is pending while the rest of
            // the walk goes on.
            if (walk->seen.empty()) {
                CHECK_EQ(xTaskCreate(OtherTask::main, "fs_other", 4096, walk->other, 2, nullptr), pdPASS);
            }
            walk->seen.push_back(fs);
            // Sampled at every record: a change that did not wait would show as true here.
            walk->other_done_during_walk.push_back(walk->other->done);
            return true;
        });
        // The lock is free once the walk has returned, so the change can now complete. The next
        // case needs it done, as its walk is to include the added record.
        REQUIRE_EQ(xSemaphoreTake(c.other->finished, 100), pdTRUE);
        CHECK_EQ(walk.other_done_during_walk, std::vector<bool>(walk.seen.size(), false));
    }
    // The add gives a, b and the new record, then the remove takes a away.
    CHECK_EQ(registered(), std::vector<FileSystem*> {b, added_by_other});
}
