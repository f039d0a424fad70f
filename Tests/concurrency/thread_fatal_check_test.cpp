/*
 * Provokes the checks that guard the thread API and compares the condition each one reports. Every
 * misuse runs in a child process, which the failed check ends, so the parent can use the same
 * thread for the next case and free it properly. The cases cover a thread that is stopped, one
 * that is running, one that is stopped while its task still exists, and one that joins itself. The
 * last case expects the assertion of the RTOS instead of a check of the thread code.
 */
#include "nimbra/concurrent/thread.h"

#include "child_process.h"
#include "fatal_check_result.h"
#include "thread_test_support.h"

#include <doctest/doctest.h>

#include <csignal>
#include <functional>

using nimbra::test::check_ended_by_fatal_check;
using concurrency_test::Gate;
using nimbra::test::run_in_child;

namespace {

// A valid callback, so that setting it on a running thread fails on the state and not on a null
// callback.
void ignore_state(ThreadState, void*) {}

// A thread whose main function waits at a gate: RUNNING until the gate opens.
struct RunningThread {
    // Must stay declared before `thread`, whose initializer passes the gate's address on.
    Gate gate;
    Thread* thread = thread_alloc_full("blocked", 4096, Gate::wait_main, &gate, -1);
    RunningThread() {
        REQUIRE_NE(thread, nullptr);
        REQUIRE_EQ(thread_start(thread), ERROR_NONE);
        // RUNNING can be expected straight after the start because the new thread has a higher
        // priority than the caller and runs until it blocks at the gate.
        REQUIRE_EQ(thread_get_state(thread), THREAD_STATE_RUNNING);
    }
    ~RunningThread() {
        // The order matters: without the open gate the join would time out, and freeing a thread
        // that still runs is a fatal check.
        gate.open();
        CHECK_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
        thread_free(thread);
    }
};

// `misuse` is called in the child with the thread under test, and `condition` is the text of the
// check that must fail there.
struct Case {
    const char* name;
    std::function<void(Thread*)> misuse;
    const char* condition;
};

} // namespace

TEST_CASE("thread: misuse of a stopped thread ends the process with its fatal check") {
    // Each entry breaks one rule and is otherwise valid. 65536 is one more than 16 bits can hold,
    // and the start fails because thread_alloc sets no main function.
    const Case cases[] = {
        {"free of null", [](Thread*) { thread_free(nullptr); }, "thread"},
        {"null name", [](Thread* t) { thread_set_name(t, nullptr); }, "name != nullptr"},
        {"zero stack size", [](Thread* t) { thread_set_stack_size(t, 0); }, "stack_size > 0"},
        {"stack size beyond 16 bits", [](Thread* t) { thread_set_stack_size(t, 65536); },
         "stack_size <= max_stack_size"},
        {"zero stack size in alloc_full",
         [](Thread*) { thread_alloc_full("x", 0, concurrency_test::return_42, nullptr, -1); }, "stack_size > 0"},
        {"null main function", [](Thread* t) { thread_set_main_function(t, nullptr, nullptr); },
         "function != nullptr"},
        {"null state callback", [](Thread* t) { thread_set_state_callback(t, nullptr, nullptr); },
         "callback != nullptr"},
        {"start without main function", [](Thread* t) { thread_start(t); }, "thread->mainFunction != nullptr"},
        {"stack space while stopped", [](Thread* t) { thread_get_stack_space(t); },
         "thread->state == THREAD_STATE_RUNNING"},
    };
    Thread* thread = thread_alloc();
    REQUIRE_NE(thread, nullptr);
    for (const Case& c : cases) {
        CAPTURE(c.name);
        check_ended_by_fatal_check(run_in_child([&] { c.misuse(thread); }), c.condition);
    }
    thread_free(thread);
}

TEST_CASE("thread: misuse of a running thread ends the process with its fatal check") {
    // The arguments are valid in themselves, so the state is the one thing left to object to.
    const char* stopped = "thread->state == THREAD_STATE_STOPPED";
    const Case cases[] = {
        {"set name", [](Thread* t) { thread_set_name(t, "other"); }, stopped},
        {"set stack size", [](Thread* t) { thread_set_stack_size(t, 8192); }, stopped},
        {"set affinity", [](Thread* t) { thread_set_affinity(t, 0); }, stopped},
        {"set main function", [](Thread* t) { thread_set_main_function(t, concurrency_test::return_42, nullptr); },
         stopped},
        {"set priority", [](Thread* t) { thread_set_priority(t, 5); }, stopped},
        {"set state callback", [](Thread* t) { thread_set_state_callback(t, ignore_state, nullptr); }, stopped},
        {"start again", [](Thread* t) { thread_start(t); }, stopped},
        {"return code", [](Thread* t) { thread_get_return_code(t); }, stopped},
        {"free", [](Thread* t) { thread_free(t); }, stopped},
    };
    // One running thread serves all cases; its destructor opens the gate and joins after the last
    // check.
    RunningThread running;
    for (const Case& c : cases) {
        CAPTURE(c.name);
        check_ended_by_fatal_check(run_in_child([&] { c.misuse(running.thread); }), c.condition);
    }
    // The parent's thread was not disturbed.
    CHECK_EQ(thread_get_state(running.thread), THREAD_STATE_RUNNING);
}

namespace {

// Holds the thread in its STOPPED callback, before its task handle is cleared.
struct StoppedCallbackGate {
    Gate gate;
    static void callback(ThreadState state, void* context) {
        // Only STOPPED may block. STARTING is reported in the task that calls thread_start, which
        // would then wait for a gate that it has to open itself.
        if (state == THREAD_STATE_STOPPED) {
            auto* self = static_cast<StoppedCallbackGate*>(context);
            xSemaphoreTake(self->gate.release, portMAX_DELAY);
        }
    }
};

} // namespace

// The thread finishes its main function inside thread_start and then hangs in the STOPPED
// callback. The state is already STOPPED while the task handle is still set, so thread_free passes
// its state check and fails on the handle.
TEST_CASE("thread: freeing a stopped thread whose task has not ended is a fatal check") {
    StoppedCallbackGate held;
    Thread* thread = thread_alloc_full("ending", 4096, concurrency_test::return_42, nullptr, -1);
    REQUIRE_NE(thread, nullptr);
    thread_set_state_callback(thread, StoppedCallbackGate::callback, &held);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    REQUIRE_EQ(thread_get_state(thread), THREAD_STATE_STOPPED);
    REQUIRE_NE(thread_get_task_handle(thread), nullptr);

    check_ended_by_fatal_check(run_in_child([&] { thread_free(thread); }), "thread->taskHandle == nullptr");

    held.gate.open();
    // The join has to wait for the handle to be cleared, not just for STOPPED, or the free below
    // would meet the same fatal check.
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    thread_free(thread);
}

namespace {

struct SelfJoin {
    nimbra::test::ChildResult result;
    static int32_t main(void* context) {
        auto* self = static_cast<SelfJoin*>(context);
        // The child is started from inside the thread, since only there does thread_get_current
        // return the thread to be joined.
        self->result = run_in_child([] { thread_join(thread_get_current(), 10, 1); });
        return 0;
    }
};

} // namespace

TEST_CASE("thread: a thread joining itself is a fatal check") {
    SelfJoin self_join;
    Thread* thread = thread_alloc_full("self_joiner", 8192, SelfJoin::main, &self_join, -1);
    REQUIRE_NE(thread, nullptr);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    // The result is complete once the thread has ended, so it is read only after this join.
    REQUIRE_EQ(thread_join(thread, 1000, 1), ERROR_NONE);
    check_ended_by_fatal_check(self_join.result, "thread_get_current() != thread");
    thread_free(thread);
}

// RTOS priorities run from 0 to configMAX_PRIORITIES - 1. The failure is reported in the RTOS's
// own wording, so the signal and the printed text are checked here directly.
TEST_CASE("thread: a priority the RTOS does not have ends the process through its assertion") {
    const auto result = run_in_child([] {
        Thread* thread = thread_alloc_full("too_high", 4096, concurrency_test::return_42, nullptr, -1);
        thread_set_priority(thread, 10);
        thread_start(thread);
    });
    INFO("stdout: ", result.out);
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGABRT);
    CHECK_NE(result.out.find("Assert triggered at "), std::string::npos);
}
