/*
 * Checks which lock a path gets and how the lock operations treat missing functions and long
 * timeouts. Registered locks are recognised by their function pointers, and their functions count
 * calls in the shared `calls` array. The list of entries is global to the process, so each case
 * creates a SavedEntries before it registers or calls anything.
 */
#include "nimbra/filesystem/file_mutex.h"

#include "filesystem/file_mutex_entries.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Lock number `N`: its functions count their calls and tell them apart.
struct Calls {
    int lock = 0;
    int try_lock = 0;
    int unlock = 0;
    uint32_t timeout = 0;
    bool answer = true;
};

// Indexed by lock number. Entry 0 stays unused, since no_mutex has no counting functions.
Calls calls[4];

// A lock function gets no argument that names its lock, so the number is built into the function:
// each N gives a separate function with its own address.
template <int N> void lock_n() { calls[N].lock++; }
template <int N> bool try_lock_n(uint32_t timeout) {
    calls[N].try_lock++;
    calls[N].timeout = timeout;
    return calls[N].answer;
}
template <int N> void unlock_n() { calls[N].unlock++; }

// Index 0 is no_mutex; 1 to 3 are the numbered locks.
const FileMutex locks[] = {
    no_mutex,
    {lock_n<1>, try_lock_n<1>, unlock_n<1>},
    {lock_n<2>, try_lock_n<2>, unlock_n<2>},
    {lock_n<3>, try_lock_n<3>, unlock_n<3>},
};

// All three pointers must match. A result of -1 equals no expected number, so an unknown lock
// fails the check.
int number_of(const FileMutex& mutex) {
    for (int n = 0; n < 4; n++) {
        if (mutex.lock == locks[n].lock && mutex.try_lock == locks[n].try_lock && mutex.unlock == locks[n].unlock) {
            return n;
        }
    }
    return -1;
}

// Entries are never removed: each case restores the list it found.
struct SavedEntries {
    // The copy is made before the constructor body clears the list.
    std::vector<nimbra::FileMutexEntry> saved = nimbra::get_mutex_entries().entries;
    SavedEntries() {
        nimbra::get_mutex_entries().entries.clear();
        // Counters, timeouts and answers go back to their defaults, so each case can compare exact
        // counts.
        for (Calls& c : calls) c = Calls {};
    }
    ~SavedEntries() { nimbra::get_mutex_entries().entries = saved; }
};

} // namespace

TEST_CASE("file mutex: a path gets the lock of the first registered entry that covers it") {
    struct Case {
        const char* name;
        std::vector<const char*> registered; // entry i gets lock i + 1
        std::vector<std::pair<const char*, int>> lookups; // path, expected lock (0: no_mutex)
    };
    // A path is covered when it equals the entry or continues with '/' right after it: "/database"
    // goes on with 'b' after "/data" and gets nothing, while "/data//x" is covered by "/data/".
    // The root is the exception, as "/x" has no second '/'.
    const Case cases[] = {
        {"nothing registered", {}, {{"/data", 0}, {"/", 0}, {"", 0}}},
        {"exact path and paths below it",
         {"/data"},
         {{"/data", 1}, {"/data/x", 1}, {"/data/x/y", 1}, {"/database", 0}, {"/dat", 0}, {"data/x", 0}, {"/", 0}}},
        {"/sd is not /sdcard", {"/sd"}, {{"/sd/file", 1}, {"/sd", 1}, {"/sdcard/file", 0}}},
        {"the root covers absolute paths only", {"/"}, {{"/", 1}, {"/x", 1}, {"/data/x", 1}, {"data/x", 0}, {"", 0}}},
        {"a trailing '/' covers only what follows a second '/'",
         {"/data/"},
         {{"/data/", 1}, {"/data/x", 0}, {"/data", 0}, {"/data//x", 1}}},
        {"relative entry", {"data"}, {{"data", 1}, {"data/x", 1}, {"/data/x", 0}, {"database", 0}}},
        {"the root registered first wins over /data", {"/", "/data"}, {{"/data/x", 1}, {"/other", 1}}},
        {"/data registered first wins over the root", {"/data", "/"}, {{"/data/x", 1}, {"/other", 2}}},
        {"the first registration of a path wins", {"/data", "/data"}, {{"/data", 1}, {"/data/x", 1}}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // Created inside the loop, so each case starts with an empty list and the old one returns
        // at the end of the iteration.
        SavedEntries restore;
        // Registration order sets the lock number: for {"/data", "/"} the root gets lock 2, so
        // "/other" expects 2 while "/data/x" stops at lock 1.
        for (size_t i = 0; i < c.registered.size(); i++) file_mutex_register(&locks[i + 1], c.registered[i]);
        for (const auto& lookup : c.lookups) {
            const char* path = lookup.first;
            CAPTURE(path);
            CHECK_EQ(number_of(file_mutex_get(path)), lookup.second);
        }
    }
}

TEST_CASE("file mutex: a repeated path adds no entry, and the path text is copied") {
    SavedEntries restore;
    char path[] = "/data";
    file_mutex_register(&locks[1], path);
    file_mutex_register(&locks[2], "/data");
    // The caller's buffer now reads "/xata"; an entry that kept the pointer would no longer match
    // "/data".
    path[1] = 'x';
    CHECK_EQ(nimbra::get_mutex_entries().entries.size(), 1u);
    // Lock 1 shows that the second registration did not replace the first.
    CHECK_EQ(number_of(file_mutex_get("/data")), 1);
}

TEST_CASE("file mutex: operations call what is set, and a missing try_lock counts as taken") {
    SavedEntries restore;
    const FileMutex lock_only {lock_n<1>, nullptr, nullptr};
    // Neither mutex has a try_lock or an unlock, so both calls must cope with null functions.
    for (const FileMutex* mutex : {&no_mutex, &lock_only}) {
        CHECK(file_mutex_try_lock(mutex, 5));
        file_mutex_unlock(mutex);
    }
    // A missing try_lock reports success without falling back to lock.
    CHECK_EQ(calls[1].lock, 0);
    file_mutex_lock(&lock_only);
    file_mutex_lock(&no_mutex);
    CHECK_EQ(calls[1].lock, 1);

    file_mutex_lock(&locks[2]);
    file_mutex_unlock(&locks[2]);
    // With try_lock present, its refusal must reach the caller.
    calls[2].answer = false;
    CHECK_FALSE(file_mutex_try_lock(&locks[2], 0));
    CHECK_EQ(calls[2].lock, 1);
    CHECK_EQ(calls[2].try_lock, 1);
    CHECK_EQ(calls[2].unlock, 1);
}

TEST_CASE("file mutex: a timeout beyond 32 bits reaches try_lock as the longest 32-bit wait") {
    SavedEntries restore;
    // The cases need a TickType_t wider than 32 bits; in a 32-bit type UINT32_MAX + 1 would
    // already be 0 before the call. Plain truncation would turn a very long wait into none or a
    // very short one.
    const std::pair<TickType_t, uint32_t> cases[] = {
        {0, 0},
        {5, 5},
        {UINT32_MAX, UINT32_MAX},
        {TickType_t {UINT32_MAX} + 1, UINT32_MAX}, // cut to its low bits: 0
        {TickType_t {UINT32_MAX} + 6, UINT32_MAX}, // cut: 5
        {portMAX_DELAY, UINT32_MAX},
    };
    for (const auto& [timeout_ticks, received] : cases) {
        // A copy: clang before 16 cannot capture a structured binding in CAPTURE's lambda.
        const TickType_t timeout = timeout_ticks;
        CAPTURE(timeout);
        // `answer` is true after the reset, so the call succeeds and only the timeout passed on is
        // in question.
        CHECK(file_mutex_try_lock(&locks[1], timeout));
        CHECK_EQ(calls[1].timeout, received);
    }
}
