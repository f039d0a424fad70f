// The schedule explorer seen from outside: the probe program runs as a child
// process, with or without a seed, and the cases look at what it printed and
// traced.
#include "program_runner.h"

#include <doctest/doctest.h>

#include <cstdlib>
#include <set>
#include <string>

using nimbra::test::ChildResult;
using nimbra::test::read_file;
using nimbra::test::run_program;

namespace {

std::string probe() { return PROBE_PROGRAM; }

// An empty seed leaves the argument out, so the probe's argc stays 2 and it sets no seed itself;
// HOST_RTOS_SCHEDULE_SEED can then still give one, as the assert case below does.
ChildResult run_probe(const std::string& mode, const std::string& seed = "") {
    if (seed.empty()) return run_program(probe(), {mode});
    return run_program(probe(), {mode, seed});
}

// The workload under a seed, traced to a file; returns the output, the trace in *trace.
std::string traced_workload(const std::string& seed, const std::string& path, std::string* trace) {
    // The child inherits the environment: left set, the variable would make later probes trace to
    // this path too.
    setenv("HOST_RTOS_TRACE", path.c_str(), 1);
    const ChildResult result = run_probe("workload", seed);
    unsetenv("HOST_RTOS_TRACE");
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    *trace = read_file(path);
    return result.out;
}

// An empty TMPDIR counts as unset. The process id keeps test processes running at the same time
// off each other's files: process 812 gets /tmp/exploration-first-812.json.
std::string temporary_path(const char* name) {
    const char* folder = getenv("TMPDIR");
    return std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/" + name + "-" +
           std::to_string(getpid()) + ".json";
}

} // namespace

TEST_CASE("a seed replays exactly: the same output and the same trace, byte for byte") {
    const std::string first_path = temporary_path("exploration-first");
    const std::string second_path = temporary_path("exploration-second");
    for (const char* seed : {"1", "2", "77", "123456789"}) {
        CAPTURE(seed);
        std::string first_trace;
        std::string second_trace;
        const std::string first = traced_workload(seed, first_path, &first_trace);
        const std::string second = traced_workload(seed, second_path, &second_trace);
        CHECK_EQ(first, second);
        // Two empty traces would compare equal, so the size shows that there is something to
        // compare.
        CHECK_GT(first_trace.size(), 1000u);
        CHECK(first_trace == second_trace);
    }
    remove(first_path.c_str());
    remove(second_path.c_str());
}

TEST_CASE("different seeds give different schedules, and the run without a seed stays as it was") {
    std::set<std::string> outputs;
    for (int seed = 1; seed <= 20; seed++) outputs.insert(run_probe("workload", std::to_string(seed)).out);
    // Seeds may happen on the same schedule, so the 20 runs need not all differ; the set keeps
    // each distinct output once.
    CHECK_GE(outputs.size(), 5u);
    // Without a seed the interrupt is taken at once and nothing preempts at a call:
    // the ordinary schedule, the same every run.
    const ChildResult plain = run_probe("workload");
    CHECK_EQ(plain.exit_code, 0);
    CHECK_NE(plain.out.find("done at"), std::string::npos);
    // The producer triggers at i = 0, 8, 16, 24 and 32, hence five. The leading comma and space
    // keep a count such as 15 from matching.
    CHECK_NE(plain.out.find(", 5 interrupts"), std::string::npos);
}

TEST_CASE("no tick and no interrupt lands inside a critical section, under any seed") {
    for (int seed = 1; seed <= 60; seed++) {
        CAPTURE(seed);
        // The probe expects 300 + 20 + the handler's own count of its runs, so 620 after 300 runs.
        // An increment landing between main's read and store of shared_count would be overwritten,
        // leaving count below expected.
        const ChildResult result = run_probe("critical", std::to_string(seed));
        REQUIRE(result.exited);
        const size_t at = result.out.find("count ");
        REQUIRE_NE(at, std::string::npos);
        int count = -1;
        int expected = -2;
        REQUIRE_EQ(sscanf(result.out.c_str() + at, "count %d expected %d", &count, &expected), 2);
        CHECK_EQ(count, expected);
    }
}

TEST_CASE("a simulated interrupt runs to its end before the task it readies, which then preempts") {
    // Without a seed at the trigger itself; with one wherever the seed puts it, in the same order.
    const std::string expected = "trigger\nhandler gave first, woken 1\nhandler gave second\nhandler returns\n"
                                 "signalled task runs\n";
    const ChildResult plain = run_probe("interrupt");
    CHECK_EQ(plain.out, expected + "after trigger\n");
    for (int seed = 1; seed <= 20; seed++) {
        CAPTURE(seed);
        const ChildResult seeded = run_probe("interrupt", std::to_string(seed));
        const size_t handler = seeded.out.find("handler gave first");
        REQUIRE_NE(handler, std::string::npos);
        // Drops the leading "trigger" line, 8 characters with its newline: a seed may delay the
        // interrupt past "after trigger", but the other four lines must still follow one another
        // with nothing in between.
        CHECK_NE(seeded.out.find(expected.substr(expected.find("handler"))), std::string::npos);
    }
}

TEST_CASE("timers expiring at the same tick run in the order of arming, or in the order the seed picks") {
    CHECK_EQ(run_probe("timers").out, "first a\n");
    std::set<std::string> firsts;
    for (int seed = 1; seed <= 20; seed++) firsts.insert(run_probe("timers", std::to_string(seed)).out);
    // Equality asks for both orders among the 20 seeds and for nothing else: an empty or different
    // output would be a third element.
    CHECK_EQ(firsts, std::set<std::string> {"first a\n", "first b\n"});
}

TEST_CASE("a failing run prints its seed; a seed that is no number stops the program") {
    const ChildResult failed = run_probe("assert", "4242");
    CHECK(failed.signaled);
    CHECK_NE(failed.err.find("host RTOS: schedule seed 4242 (replay: HOST_RTOS_SCHEDULE_SEED=4242)"),
             std::string::npos);

    setenv("HOST_RTOS_SCHEDULE_SEED", "12x", 1);
    const ChildResult bad = run_probe("timers");
    unsetenv("HOST_RTOS_SCHEDULE_SEED");
    CHECK_EQ(bad.exit_code, 1);
    CHECK_NE(bad.err.find("host RTOS: HOST_RTOS_SCHEDULE_SEED=12x is not accepted: a whole number of seed"),
             std::string::npos);
    // An unseeded timers run prints "first a", so empty output shows that the program stopped
    // before a timer callback ran.
    CHECK_EQ(bad.out, "");

    setenv("HOST_RTOS_SCHEDULE_SEED", "7", 1);
    const ChildResult from_environment = run_probe("assert");
    unsetenv("HOST_RTOS_SCHEDULE_SEED");
    CHECK_NE(from_environment.err.find("schedule seed 7 "), std::string::npos);
}

TEST_CASE("a task kept from running, or waiting, beyond HOST_RTOS_WAIT_LIMIT_MS is reported with the task table") {
    // Without a limit the busy task just finishes first.
    CHECK_EQ(run_probe("starve", "3").out, "starved task ran\n");
    // The probe's main task stays busy for 100 ticks, so a limit of 20 is passed long before it
    // would let go.
    setenv("HOST_RTOS_WAIT_LIMIT_MS", "20", 1);
    const ChildResult starved = run_probe("starve", "3");
    const ChildResult plain = run_probe("starve");
    unsetenv("HOST_RTOS_WAIT_LIMIT_MS");
    for (const ChildResult* result : {&starved, &plain}) {
        CHECK(result->signaled);
        CHECK_NE(result->err.find("Starvation: task \"starved\" (priority 2) has been ready for "), std::string::npos);
        // main starts at priority 1 and raises itself to 3, so this row shows it as the task
        // keeping the other waiting.
        CHECK_NE(result->err.find("main             3            Running"), std::string::npos);
    }
    // On the explored clock the check comes at the first tick past the limit.
    CHECK_NE(starved.err.find("ready for 21 ticks without running (limit 20)"), std::string::npos);
    CHECK_NE(starved.err.find("schedule seed 3"), std::string::npos);
}

TEST_CASE("under a seed, mutexes held in a circle are reported when the circle closes") {
    const ChildResult result = run_program(MUTEX_ORDER_PROGRAM, {});
    // The program's verdict is true whenever both workers finish, so 0 means that the unseeded run
    // got through without the circle closing.
    CHECK_EQ(result.exit_code, 0);
    ChildResult circle;
    for (int seed = 1; seed <= 100 && !circle.signaled; seed++) {
        // The program's main takes no arguments, so the seed goes in through the environment.
        setenv("HOST_RTOS_SCHEDULE_SEED", std::to_string(seed).c_str(), 1);
        circle = run_program(MUTEX_ORDER_PROGRAM, {});
        unsetenv("HOST_RTOS_SCHEDULE_SEED");
    }
    REQUIRE(circle.signaled);
    // The circle closes when slow, holding bus, asks for display: named from slow on.
    CHECK_NE(circle.err.find("Deadlock: tasks wait with no deadline for mutexes held in a circle: slow waits for "
                             "mutex \"display\" #1 held by fast; fast waits for mutex \"bus\" #2 held by slow;"),
             std::string::npos);
    // fast, at priority 3, waits for bus, so its holder slow inherits that priority: 3 in effect
    // over a base of 2.
    CHECK_NE(circle.err.find("slow             3 (base 2)   Blocked   mutex \"display\" #1 held by fast (take)"),
             std::string::npos);
    CHECK_NE(circle.err.find("host RTOS: schedule seed "), std::string::npos);
}
