// run_in_child while signals keep interrupting the parent's waits, as the
// tick signal of an RTOS port does: the whole output and the real status.
#include "child_process.h"

#include <doctest/doctest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/time.h>
#include <unistd.h>

using nimbra::test::ChildResult;
using nimbra::test::run_in_child;

namespace {

std::atomic<int> alarm_count {0};

void count_alarm(int) {
    alarm_count++;
}

// A SIGALRM every millisecond whose handler does not restart interrupted
// calls: every blocking call of the parent ends early with EINTR.
class InterruptingAlarm {
public:
    InterruptingAlarm() {
        struct sigaction action {};
        action.sa_handler = count_alarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        REQUIRE_EQ(sigaction(SIGALRM, &action, &previous_), 0);
        const itimerval every_millisecond {{0, 1000}, {0, 1000}};
        REQUIRE_EQ(setitimer(ITIMER_REAL, &every_millisecond, nullptr), 0);
    }
    ~InterruptingAlarm() {
        const itimerval off {};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }
    InterruptingAlarm(const InterruptingAlarm&) = delete;
    InterruptingAlarm& operator=(const InterruptingAlarm&) = delete;

private:
    struct sigaction previous_ {};
};

constexpr int LINE_COUNT = 20;

std::string numbered_lines(const char* prefix) {
    std::string text;
    for (int i = 0; i < LINE_COUNT; i++) text += std::string(prefix) + std::to_string(i) + "\n";
    return text;
}

} // namespace

TEST_CASE("run_in_child reads all output and the real status while signals interrupt its waits") {
    alarm_count = 0;
    const InterruptingAlarm alarm;
    // The child writes slowly, so that the parent waits for output often, then
    // closes its output and lingers, so that the parent also waits for its end.
    const ChildResult result = run_in_child([] {
        for (int i = 0; i < LINE_COUNT; i++) {
            printf("out %d\n", i);
            fflush(stdout);
            fprintf(stderr, "err %d\n", i);
            usleep(2000);
        }
        fclose(stdout);
        fclose(stderr);
        usleep(50000);
        _exit(7);
    });
    // The alarm really fired while the parent waited.
    CHECK_GT(alarm_count.load(), 10);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 7);
    CHECK_EQ(result.out, numbered_lines("out "));
    CHECK_EQ(result.err, numbered_lines("err "));
}

TEST_CASE("run_in_child reports a signal that ends the child while signals interrupt its waits") {
    const InterruptingAlarm alarm;
    const ChildResult result = run_in_child([] {
        printf("before\n");
        fflush(stdout);
        usleep(20000);
        // The interval timer is not inherited; the child ends itself, by a
        // signal that no crash handler of the case runner can catch.
        raise(SIGKILL);
    });
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGKILL);
    CHECK_EQ(result.out, "before\n");
}
