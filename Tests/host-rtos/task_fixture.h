// Helpers of the host RTOS tests: tasks running lambdas, owned by the test,
// and a log of what happened in which order. The test runner task has
// priority 2; tests create tasks below it (1) and above it (4 and up, clear
// of the timer service task at 3).
#pragma once

#include <FreeRTOS.h>
#include <task.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host_rtos_test {

constexpr UBaseType_t RUNNER_PRIORITY = 2;

// True when the suite is built against a FreeRTOS kernel tree. Cases about
// what only the host RTOS does are marked doctest::skip(ON_FREERTOS), with
// the reason beside them.
constexpr bool ON_FREERTOS = !NIMBRA_TEST_ON_HOST_RTOS;

// True under a schedule seed: the seed, not the machine, then decides how long
// computing lasts, and cases about the seed-free clock's timing return early.
bool schedule_seed_in_use();

// Tasks started by one test. Each runs its body and then deletes itself.
// Tasks still alive when the set is destroyed are deleted then, and the idle
// task reclaims them all.
class TaskSet {
public:
    TaskSet() = default;
    TaskSet(const TaskSet&) = delete;
    TaskSet& operator=(const TaskSet&) = delete;
    ~TaskSet();

    TaskHandle_t spawn(const char* name, UBaseType_t priority, std::function<void()> body,
                       configSTACK_DEPTH_TYPE depth = 4096);
    // Deletes a task of this set from outside it.
    void kill(TaskHandle_t task);
    // Whether the body of the task has returned.
    bool finished(TaskHandle_t task) const;

private:
    struct Entry {
        std::function<void()> body;
        TaskHandle_t handle = nullptr;
        bool is_finished = false;
    };
    static void run(void* parameter);
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Ordered record of events, written from any task (only one runs at a time).
struct EventLog {
    std::vector<std::string> events;
    void add(const std::string& event) { events.push_back(event); }
    std::string joined() const;
};

// Runs body on a POSIX thread that is not a task, as an interrupt source
// would, and waits for it to end. The caller keeps the processor meanwhile:
// tasks the body readies run at the caller's next RTOS call.
void run_in_foreign_thread(const std::function<void()>& body);

// Lets every task of lower priority run until all of them block or end; the
// clock does not jump meanwhile.
void let_lower_tasks_run();
// As let_lower_tasks_run, then lets the idle task run, which reclaims the
// memory of deleted tasks.
void let_idle_run();

} // namespace host_rtos_test
