// The task table (uxTaskGetSystemState, vTaskGetInfo, vTaskListTasks), task
// numbers, and waits ended early (xTaskAbortDelay) with the timeout state
// that spans several waits.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#include <queue.h>
#include <semphr.h>
#include <timers.h>

#include <cstring>
#include <sstream>
#include <vector>

using namespace host_rtos_test;

namespace {

// The pointer returned points into the table passed in, so it holds only while that vector lives
// and keeps its size. A task that is not listed gives nullptr, which callers have to check.
const TaskStatus_t* find_status(const std::vector<TaskStatus_t>& table, TaskHandle_t task) {
    for (const TaskStatus_t& status : table) {
        if (status.xHandle == task) return &status;
    }
    return nullptr;
}

std::vector<TaskStatus_t> system_state() {
    // Four entries more than the present count leave room to spare, since an array that is too
    // small would be given nothing.
    std::vector<TaskStatus_t> table(uxTaskGetNumberOfTasks() + 4);
    // Starts at 123 so that the 0 checked below must have been written by the call.
    configRUN_TIME_COUNTER_TYPE total = 123;
    // The call returns how many entries it filled, and shrinking to that count drops the unused
    // ones, which would otherwise look like tasks with a null handle.
    table.resize(uxTaskGetSystemState(table.data(), static_cast<UBaseType_t>(table.size()), &total));
    CHECK_EQ(total, 0u);
    return table;
}

} // namespace

TEST_CASE("the system state lists every task with its state, priorities and number") {
    TaskSet tasks;
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    // Priority 1 is below the runner's 2, so this task stays ready as long as the runner does not
    // block. The tasks at 5 and 6 run inside spawn until they wait.
    TaskHandle_t ready = tasks.spawn("ready", 1, [] {});
    TaskHandle_t blocked = tasks.spawn("blocked", 5, [] { vTaskDelay(1000); });
    TaskHandle_t suspended = tasks.spawn("suspended", 5, [] { vTaskSuspend(nullptr); });
    TaskHandle_t forever = tasks.spawn("forever", 5, [] { vTaskDelay(portMAX_DELAY); });
    // A task waiting on a mutex the runner holds lends its priority.
    xSemaphoreTake(mutex, 0);
    // At priority 6 the waiter runs at once and blocks on the mutex. The runner, which holds it,
    // is raised from 2 to 6, hence its row below with priority 6 and base priority 2.
    TaskHandle_t waiter = tasks.spawn("waiter", 6, [&] { xSemaphoreTake(mutex, 1000); });

    const std::vector<TaskStatus_t> table = system_state();
    CHECK_EQ(table.size(), uxTaskGetNumberOfTasks());
    const struct {
        TaskHandle_t task;
        eTaskState state;
        UBaseType_t priority;
        UBaseType_t base_priority;
    } cases[] = {
        {xTaskGetCurrentTaskHandle(), eRunning, 6, RUNNER_PRIORITY},
        {ready, eReady, 1, 1},
        {blocked, eBlocked, 5, 5},
        {suspended, eSuspended, 5, 5},
        {forever, eBlocked, 5, 5},  // a delay, however long, is no suspension
        {waiter, eBlocked, 6, 6},
        {xTaskGetIdleTaskHandle(), eReady, tskIDLE_PRIORITY, tskIDLE_PRIORITY},
    };
    // The snapshot is compared with live calls such as eTaskGetState, so nothing between taking
    // the table and this loop may block or wake a task.
    for (const auto& row : cases) {
        const TaskStatus_t* status = find_status(table, row.task);
        // Ends the test case here if the task is not listed, before status is dereferenced.
        REQUIRE(status != nullptr);
        CAPTURE(status->pcTaskName);
        CHECK_EQ(status->eCurrentState, row.state);
        CHECK_EQ(eTaskGetState(row.task), row.state);
        CHECK_EQ(status->uxCurrentPriority, row.priority);
        CHECK_EQ(status->uxBasePriority, row.base_priority);
        CHECK_EQ(std::string(status->pcTaskName), std::string(pcTaskGetName(row.task)));
        CHECK_GT(status->usStackHighWaterMark, 0u);
        CHECK_EQ(status->ulRunTimeCounter, 0u);
    }
    // Numbers are unique and follow the order of creation.
    const TaskStatus_t* first = find_status(table, ready);
    // The waiter was spawned last and the ready task first, so their numbers must be in that
    // order.
    const TaskStatus_t* last = find_status(table, waiter);
    CHECK_LT(first->xTaskNumber, last->xTaskNumber);
    for (size_t i = 0; i < table.size(); i++) {
        for (size_t j = i + 1; j < table.size(); j++) CHECK_NE(table[i].xTaskNumber, table[j].xTaskNumber);
    }
    // An array too small gets nothing.
    std::vector<TaskStatus_t> small(table.size() - 1);
    // One entry fewer than there are tasks: the call returns 0 and does not fill in a part of the
    // table.
    CHECK_EQ(uxTaskGetSystemState(small.data(), static_cast<UBaseType_t>(small.size()), nullptr), 0u);

    // The give hands the mutex to the waiter, which runs to its end, so no task is waiting on the
    // mutex when it is deleted. The tasks still ready or delayed are left to the destructor of the
    // set.
    xSemaphoreGive(mutex);
    vTaskResume(suspended);
    xTaskAbortDelay(forever);
    vSemaphoreDelete(mutex);
}

TEST_CASE("vTaskGetInfo describes one task, the high-water mark and state on request") {
    TaskStatus_t status {};
    // A null handle means the calling task, pdTRUE asks for the high-water mark, and eInvalid asks
    // the kernel to find out the state itself.
    vTaskGetInfo(nullptr, &status, pdTRUE, eInvalid);
    CHECK_EQ(status.xHandle, xTaskGetCurrentTaskHandle());
    CHECK_EQ(status.eCurrentState, eRunning);
    CHECK_EQ(status.usStackHighWaterMark, uxTaskGetStackHighWaterMark2(nullptr));
    // The same structure is used again, so the 0 expected for the mark has to replace the value
    // left by the call before.
    vTaskGetInfo(nullptr, &status, pdFALSE, eBlocked);
    CHECK_EQ(status.usStackHighWaterMark, 0u);
    CHECK_EQ(status.eCurrentState, eRunning);  // the running task is always running
    TaskSet tasks;
    TaskHandle_t sleeper = tasks.spawn("sleeper", 5, [] { vTaskDelay(500); });
    // The sleeper is in fact blocked. Getting eReady back shows that a state other than eInvalid
    // is copied from the argument and not looked up.
    vTaskGetInfo(sleeper, &status, pdFALSE, eReady);
    CHECK_EQ(status.eCurrentState, eReady);  // as given, for any other task
    xTaskAbortDelay(sleeper);
}

TEST_CASE("the task list has one tab-separated line per task and is cut to the buffer") {
    TaskSet tasks;
    TaskHandle_t sleeper = tasks.spawn("sleeper", 5, [] { vTaskDelay(500); });
    // Gives the task a trace number besides its creation number, so that the last column of the
    // list can be checked to hold the latter.
    vTaskSetTaskNumber(sleeper, 77);
    CHECK_EQ(uxTaskGetTaskNumber(sleeper), 77u);

    // Filled with '#', the buffer holds no zero, so the end of the string must come from
    // vTaskList. That call is given no length: the buffer has to be large enough for all tasks.
    std::vector<char> text(4096, '#');
    vTaskList(text.data());
    std::istringstream lines(text.data());
    std::string line;
    int count = 0;
    bool found_sleeper = false;
    bool found_self = false;
    // Lines end in "\r\n"; getline removes the '\n' and leaves the '\r' checked below.
    while (std::getline(lines, line)) {
        count++;
        REQUIRE_FALSE(line.empty());
        CHECK_EQ(line.back(), '\r');
        // The name is padded with spaces to a fixed width and followed by a tab. With
        // configMAX_TASK_NAME_LEN at 16, the name takes characters 0 to 14, the tab is at 15 and
        // the state letter at 16, where sscanf starts.
        std::string name = line.substr(0, configMAX_TASK_NAME_LEN - 1);
        CHECK_EQ(line[configMAX_TASK_NAME_LEN - 1], '\t');
        // Cuts the padding: in "sleeper" the last character that is no space is at 6, so
        // everything from 7 on goes.
        name.erase(name.find_last_not_of(' ') + 1);
        char state = 0;
        unsigned priority = 0;
        unsigned stack = 0;
        unsigned number = 0;
        REQUIRE_EQ(sscanf(line.c_str() + configMAX_TASK_NAME_LEN, "%c\t%u\t%u\t%u", &state, &priority, &stack, &number),
                   4);
        if (name == "sleeper") {
            found_sleeper = true;
            CHECK_EQ(state, 'B');
            CHECK_EQ(priority, 5u);
            CHECK_GT(stack, 0u);
            TaskStatus_t status;
            vTaskGetInfo(sleeper, &status, pdFALSE, eInvalid);
            CHECK_EQ(number, status.xTaskNumber);  // the creation number, not the trace number
        }
        if (name == "test_runner") {
            found_self = true;
            CHECK_EQ(state, 'X');
        }
    }
    CHECK_EQ(count, static_cast<int>(uxTaskGetNumberOfTasks()));
    CHECK(found_sleeper);
    CHECK(found_self);

    const size_t full_length = strlen(text.data());
    // Room for 19 characters and the terminator. With a name length of 16, they reach just to the
    // first digit of the priority in the first line, ahead of the stack figure, so both calls
    // should agree on them.
    char small[20];
    memset(small, '#', sizeof(small));
    vTaskListTasks(small, sizeof(small));
    CHECK_EQ(strlen(small), sizeof(small) - 1);
    CHECK_EQ(std::string(small), std::string(text.data(), sizeof(small) - 1));
    // Makes sure that the full text did not fit, so that the small buffer really tested the cut.
    CHECK_GT(full_length, sizeof(small));
}

TEST_CASE("an aborted wait returns its timeout result at once") {
    TaskSet tasks;
    EventLog log;
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    EventGroupHandle_t group = xEventGroupCreate();
    // Each wait turns its result into text, which the waiter logs once the wait returns. A delay
    // has no result, so it reports "done".
    const struct {
        const char* what;
        std::function<std::string()> wait;
        const char* result;
    } cases[] = {
        {"delay", [] { vTaskDelay(10000); return std::string("done"); }, "done"},
        {"queue", [&] { int v; return std::to_string(xQueueReceive(queue, &v, portMAX_DELAY)); }, "0"},
        {"event group",
         [&] { return std::to_string(xEventGroupWaitBits(group, 0x1, pdTRUE, pdTRUE, portMAX_DELAY)); }, "0"},
        {"notification", [] { return std::to_string(xTaskNotifyWait(0, 0, nullptr, portMAX_DELAY)); }, "0"},
        {"notification take", [] { return std::to_string(ulTaskNotifyTake(pdTRUE, 10000)); }, "0"},
    };
    for (const auto& row : cases) {
        CAPTURE(row.what);
        log.events.clear();
        const TickType_t start = xTaskGetTickCount();
        // At priority 5 the waiter preempts the runner and is already in its wait when spawn
        // returns. It refers to row and log, which is fine because the abort below ends it within
        // the same pass.
        TaskHandle_t waiter = tasks.spawn("waiter", 5, [&] { log.add(row.wait()); });
        CHECK_EQ(eTaskGetState(waiter), eBlocked);
        CHECK(log.events.empty());
        CHECK_EQ(xTaskAbortDelay(waiter), pdPASS);
        CHECK_EQ(log.joined(), row.result);  // it ran inside the abort
        // The finite waits last 10000 ticks, so fewer than 100 elapsed shows that the abort ended
        // them and not their timeout.
        CHECK_LT(xTaskGetTickCount() - start, 100u);
    }
    // Only a blocked task can be aborted; a delay of portMAX_DELAY is blocked.
    TaskHandle_t suspended = tasks.spawn("suspended", 5, [] { vTaskSuspend(nullptr); });
    TaskHandle_t forever = tasks.spawn("forever", 5, [] { vTaskDelay(portMAX_DELAY); });
    TaskHandle_t ready = tasks.spawn("ready", 1, [] {});
    CHECK_EQ(xTaskAbortDelay(suspended), pdFAIL);
    CHECK_EQ(xTaskAbortDelay(ready), pdFAIL);
    CHECK_EQ(xTaskAbortDelay(forever), pdPASS);
    CHECK(tasks.finished(forever));
    vTaskResume(suspended);
    vQueueDelete(queue);
    vEventGroupDelete(group);
}

TEST_CASE("a timeout state counts down across waits and ends early after an abort") {
    SUBCASE("time") {
        TimeOut_t timeout;
        vTaskSetTimeOutState(&timeout);
        TickType_t remaining = 100;
        vTaskDelay(30);
        // The check also rewrites remaining and restarts the measurement from now: after 30 of 100
        // ticks at most 70 are left, and the next check counts from here.
        CHECK_EQ(xTaskCheckForTimeOut(&timeout, &remaining), pdFALSE);
        CHECK_LE(remaining, 70u);
        CHECK_GT(remaining, 0u);
        vTaskDelay(remaining);
        CHECK_EQ(xTaskCheckForTimeOut(&timeout, &remaining), pdTRUE);
        CHECK_EQ(remaining, 0u);
        // The state has just expired, yet a wait of portMAX_DELAY does not time out and is not
        // counted down.
        TickType_t forever = portMAX_DELAY;
        CHECK_EQ(xTaskCheckForTimeOut(&timeout, &forever), pdFALSE);
        CHECK_EQ(forever, portMAX_DELAY);
    }
    SUBCASE("abort") {
        // Only an aborted wait for event bits is remembered: a semaphore take
        // consumes the abort itself, a notification wait never records one.
        SemaphoreHandle_t semaphore = xSemaphoreCreateBinary();
        EventGroupHandle_t group = xEventGroupCreate();
        const struct {
            const char* what;
            std::function<void(TickType_t)> wait;
            bool ends_loop;
        } cases[] = {
            {"event bits", [&](TickType_t ticks) { xEventGroupWaitBits(group, 0x1, pdFALSE, pdFALSE, ticks); }, true},
            {"semaphore", [&](TickType_t ticks) { xSemaphoreTake(semaphore, ticks); }, false},
            {"notification", [](TickType_t ticks) { ulTaskNotifyTake(pdTRUE, ticks); }, false},
        };
        for (const auto& row : cases) {
            CAPTURE(row.what);
            // A set for each row: its destructor deletes a waiter whose loop is still going,
            // before the next row starts and before the semaphore and the event group are deleted.
            TaskSet tasks;
            int waits = 0;
            BaseType_t timed_out = pdFALSE;
            TaskHandle_t waiter = tasks.spawn("waiter", 5, [&] {
                TimeOut_t timeout;
                vTaskSetTimeOutState(&timeout);
                TickType_t remaining = 10000;
                // A driver-style loop: wait, look at the timeout, wait again.
                while ((timed_out = xTaskCheckForTimeOut(&timeout, &remaining)) == pdFALSE) {
                    waits++;
                    // Passing what is left, not the full 10000, bounds the loop as a whole,
                    // however many waits it takes.
                    row.wait(remaining);
                }
            });
            // The waiter outranks the runner, so it has reached its first wait by the time spawn
            // returns.
            CHECK_EQ(waits, 1);
            xTaskAbortDelay(waiter);
            // After the abort the waiter checks its timeout again before the runner goes on. For
            // event bits the check gives pdTRUE and the count stays 1; for the others it gives
            // pdFALSE and a second wait begins, making 2.
            CHECK_EQ(waits, row.ends_loop ? 1 : 2);
            CHECK_EQ(timed_out, row.ends_loop ? pdTRUE : pdFALSE);
            CHECK_EQ(tasks.finished(waiter), row.ends_loop);
        }
        vSemaphoreDelete(semaphore);
        vEventGroupDelete(group);
    }
}

TEST_CASE("the idle task handle names the task called IDLE") {
    TaskHandle_t idle = xTaskGetIdleTaskHandle();
    // Needed before the calls below, which would take a null handle to mean the calling task.
    REQUIRE(idle != nullptr);
    CHECK_EQ(std::string(pcTaskGetName(idle)), "IDLE");
    CHECK_EQ(uxTaskPriorityGet(idle), tskIDLE_PRIORITY);
}

TEST_CASE("trace numbers start at 0 and keep what is set; queues tell their type") {
    QueueHandle_t queue = xQueueCreate(1, 1);
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    SemaphoreHandle_t counting = xSemaphoreCreateCounting(2, 0);
    EventGroupHandle_t group = xEventGroupCreate();
    TimerHandle_t timer = xTimerCreate("numbered", 10, pdFALSE, nullptr, [](TimerHandle_t) {});
#if NIMBRA_TEST_ON_HOST_RTOS  // FreeRTOS leaves these numbers unset until they are set
    CHECK_EQ(uxQueueGetQueueNumber(queue), 0u);
    CHECK_EQ(uxEventGroupGetNumber(group), 0u);
    CHECK_EQ(uxTimerGetTimerNumber(timer), 0u);
#endif
    // Three different values, so that a number stored with the wrong object would show.
    vQueueSetQueueNumber(queue, 3);
    vEventGroupSetNumber(group, 4);
    vTimerSetTimerNumber(timer, 5);
    CHECK_EQ(uxQueueGetQueueNumber(queue), 3u);
    CHECK_EQ(uxEventGroupGetNumber(group), 4u);
    CHECK_EQ(uxTimerGetTimerNumber(timer), 5u);
    // The type is set by the function that created the object, although mutexes and semaphores
    // share the queue's handle type.
    CHECK_EQ(ucQueueGetQueueType(queue), queueQUEUE_TYPE_BASE);
    CHECK_EQ(ucQueueGetQueueType(mutex), queueQUEUE_TYPE_MUTEX);
    CHECK_EQ(ucQueueGetQueueType(counting), queueQUEUE_TYPE_COUNTING_SEMAPHORE);
    vQueueDelete(queue);
    vSemaphoreDelete(mutex);
    vSemaphoreDelete(counting);
    vEventGroupDelete(group);
    // Deleting a timer is a command to the timer service task, which at priority 3 comes before
    // the runner. The 0 means not waiting for room in the command queue.
    xTimerDelete(timer, 0);
}
