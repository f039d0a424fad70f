// For every operation of the table and N = 0, 1, 2, ...: refuse allocation
// number N + 1 counted from the start of the operation, of any kind (non-
// throwing and throwing new, the C allocators, the RTOS heap), until the
// operation runs through without a refusal. At every N the operation gives one
// of its documented answers, or ends through the fatal check (tried first in a
// child process), lets no exception out, and leaves a state from which a
// retry without refusals succeeds with the state of a clean run; afterwards
// both heaps hold what they held before, and the leak checker finds nothing.
#include "allocation_failure.h"
#include "child_process.h"
#include "heap_usage.h"
#include "sweep.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace nimbra::test {

namespace {

// Far more than any operation makes; reaching it means the loop cannot end.
constexpr int MAX_INJECTION_POINT = 500;

struct Attempt {
    error_t status = ERROR_UNDEFINED;
    bool threw = false;
    int refused = 0;
};

Attempt run_refusing(const SweepOperation& operation, int skip) {
    Attempt attempt;
    FailAllocation window(skip);
    try {
        attempt.status = operation.run();
    } catch (...) {
        attempt.threw = true;
    }
    attempt.refused = window.refused_count();
    return attempt;
}

bool is_answer(const SweepOperation& operation, error_t status) {
    if (status == ERROR_OUT_OF_MEMORY) return true;
    if (status == ERROR_NONE) return operation.undo != nullptr;
    return std::find(operation.answers.begin(), operation.answers.end(), status) != operation.answers.end();
}

void report(const SweepOperation& operation, int point, const std::string& what) {
    FAIL_CHECK(std::string(operation.name) << ", allocation " << point + 1 << " refused: " << what);
}

enum class ChildOutcome { Returned, FatalCheck, Crashed };

ChildOutcome run_refusing_in_child(const SweepOperation& operation, int skip) {
    const ChildResult child = run_in_child([&] {
        operation.prepare();
        (void)run_refusing(operation, skip);
    });
    if (child.exited && child.exit_code == 0) return ChildOutcome::Returned;
    const bool checked = child.out.find("Check failed") != std::string::npos;
    return child.exited && child.exit_code == 1 && checked ? ChildOutcome::FatalCheck : ChildOutcome::Crashed;
}

struct Coverage {
    int points = 0;
    int fatal_checks = 0;
};

// Sweeps one operation; false when it must stop early.
bool sweep(const SweepOperation& operation, Coverage& coverage) {
    operation.prepare();
    const error_t clean_status = operation.run();
    const std::string clean_state = clean_status == ERROR_NONE ? operation.state() : "";
    operation.finish();
    settle_heaps();
    if (clean_status != ERROR_NONE) {
        FAIL_CHECK(std::string(operation.name) << ": the clean run gives " << clean_status);
        return false;
    }
    // After one clean run: what is made once on first use is in place.
    const HeapUsage before = heap_usage();

    for (int point = 0; point < MAX_INJECTION_POINT; point++) {
        if (operation.may_end_in_fatal_check) {
            const ChildOutcome outcome = run_refusing_in_child(operation, point);
            if (outcome == ChildOutcome::Crashed) {
                report(operation, point, "the process crashed");
                return false;
            }
            if (outcome == ChildOutcome::FatalCheck) {
                coverage.points++;
                coverage.fatal_checks++;
                continue;
            }
        }

        operation.prepare();
        const Attempt attempt = run_refusing(operation, point);
        const bool is_done = attempt.refused == 0;
        if (attempt.threw) {
            report(operation, point, "an exception left the operation");
            operation.finish();
            return false;
        }
        if (is_done) {
            if (attempt.status != ERROR_NONE) report(operation, point, "unrefused run failed");
        } else {
            coverage.points++;
            if (!is_answer(operation, attempt.status)) {
                report(operation, point, "undocumented answer " + std::to_string(attempt.status));
            }
            if (attempt.status == ERROR_NONE) operation.undo();
            const error_t retry = operation.run();
            if (retry != ERROR_NONE) report(operation, point, "the retry gives " + std::to_string(retry));
        }
        if (const std::string state = operation.state(); state != clean_state) {
            report(operation, point, "state '" + state + "' instead of '" + clean_state + "'");
        }
        operation.finish();
        settle_heaps();
        const HeapUsage after = heap_usage();
        if (!finds_no_leak()) report(operation, point, "the leak checker found a leak");
        if (!(after == before)) {
            report(operation, point,
                   "heap use changed by " + std::to_string(static_cast<long>(after.general - before.general)) +
                       " general and " + std::to_string(static_cast<long>(after.rtos - before.rtos)) + " RTOS bytes");
        }
        if (is_done) return true;
    }
    report(operation, MAX_INJECTION_POINT, "the operation still allocates");
    return false;
}

} // namespace

TEST_CASE("every allocation of every allocating operation fails once, cleanly") {
    Coverage coverage;
    int swept = 0;
    for (const SweepOperation& operation : sweep_operations()) {
        const int points_before = coverage.points;
        if (sweep(operation, coverage)) swept++;
        printf("allocation sweep: %-64s %3d injection points\n", operation.name, coverage.points - points_before);
        fflush(stdout);
    }
    printf("allocation sweep: %d operations, %d injection points (%d ending in the fatal check)\n", swept,
           coverage.points, coverage.fatal_checks);
    CHECK(swept == static_cast<int>(sweep_operations().size()));
}

} // namespace nimbra::test
