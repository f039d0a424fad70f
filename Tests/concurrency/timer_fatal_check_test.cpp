/*
 * Makes timer calls in child processes, so that a call that ends its process leaves the test
 * runner alive, then judges each child by how it ended and what it printed. Calls that can be made
 * from the forked state run as lambdas. The two cases that need a process without a scheduler
 * replace the child with a separate program through execl.
 */
#include "nimbra/concurrent/timer.h"

#include "child_process.h"
#include "compiler_text.h"
#include "fatal_check_result.h"

#include <doctest/doctest.h>

#include <csignal>
#include <functional>
#include <string>
#include <unistd.h>

using nimbra::test::c_not_null_condition;
using nimbra::test::check_ended_by_fatal_check;
using nimbra::test::run_in_child;

namespace {

void dummy_callback(void*) {}

} // namespace

TEST_CASE("timer: a null timer or callback ends the process with its fatal check") {
    struct Case {
        const char* name;
        std::function<void()> misuse;
        std::string condition;
    };
    // The timer is a C unit: its checks quote NULL as the C compiler defines it.
    const std::string null_timer = c_not_null_condition("timer");
    // Only the first row has a null callback; its type and period are ordinary, so the callback
    // check is what ends it. The conditions quote the argument's name, so a check on the wrong
    // argument does not match.
    const Case cases[] = {
        {"alloc without callback", [] { timer_alloc(TIMER_TYPE_ONCE, 10, nullptr, nullptr); },
         c_not_null_condition("callback")},
        {"free", [] { timer_free(nullptr); }, null_timer},
        {"start", [] { timer_start(nullptr); }, null_timer},
        {"stop", [] { timer_stop(nullptr); }, null_timer},
        {"reset", [] { timer_reset(nullptr); }, null_timer},
        {"reset with interval", [] { timer_reset_with_interval(nullptr, 5); }, null_timer},
        {"is running", [] { timer_is_running(nullptr); }, null_timer},
        {"expiry time", [] { timer_get_expiry_time(nullptr); }, null_timer},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        check_ended_by_fatal_check(run_in_child(c.misuse), c.condition);
    }
}

TEST_CASE("timer: setting the callback priority before the timer service task exists is a fatal check") {
    const auto result = run_in_child([] {
        execl(TIMER_PRIORITY_BEFORE_SCHEDULER, TIMER_PRIORITY_BEFORE_SCHEDULER, static_cast<char*>(nullptr));
        // Reached only when execl fails, as a successful one does not return. Status 127 differs
        // from the fatal check's 1, and _exit skips the exit handlers.
        _exit(127);
    });
    check_ended_by_fatal_check(result, c_not_null_condition("task_handle"));
    // Outside any task the fatal check names the thread "main".
    CHECK_NE(result.out.find("Task: main"), std::string::npos);
}

TEST_CASE("timer: a period of 0 ends the process through the RTOS assertion") {
    // The callback is real, so the null check passes and the zero period gets as far as the RTOS.
    const auto result = run_in_child([] { timer_alloc(TIMER_TYPE_PERIODIC, 0, dummy_callback, nullptr); });
    INFO("stdout: ", result.out);
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGABRT);
    CHECK_NE(result.out.find("Assert triggered at "), std::string::npos);
}

TEST_CASE("timer: timers freed and functions pended before the scheduler starts neither block nor linger") {
    // Six frees and more pended functions than the command queue holds: no
    // call may wait for a scheduler that does not run yet.
    const auto result = run_in_child([] {
        execl(TIMERS_BEFORE_SCHEDULER, TIMERS_BEFORE_SCHEDULER, static_cast<char*>(nullptr));
        _exit(127);
    });
    INFO("stdout: ", result.out);
    INFO("stderr: ", result.err);
    CHECK(result.exited);
    // The program's status starts at 1 and becomes 0 only when check_task finds its counts right.
    // Setup failures return 2 to 5, and a failed execl gives 127.
    CHECK_EQ(result.exit_code, 0);
    CHECK_NE(result.out.find("freed expiries 0,"), std::string::npos);
}
