// Static creation: every kind of object built in the application's memory
// works like its heap twin, takes nothing from the RTOS heap, and its
// deletion leaves the memory to the application.
#include "scenario.h"
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#include <host_rtos.h>
#include <message_buffer.h>
#include <semphr.h>
#include <stream_buffer.h>
#include <timers.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace host_rtos_test;

TEST_CASE("queues, semaphores and mutexes live in the buffers given and free nothing") {
    // Taken before anything is created and compared after everything is deleted, so an allocation
    // that was not returned, or a free of memory that never came from the heap, would show as a
    // difference.
    const size_t free_before = xPortGetFreeHeapSize();
    StaticQueue_t record;
    uint8_t storage[3 * sizeof(int)];
    QueueHandle_t queue = xQueueCreateStatic(3, sizeof(int), storage, &record);
    REQUIRE(queue != nullptr);
    // The handle is the address of the caller's record, so the record must live as long as the
    // queue.
    CHECK_EQ(static_cast<void*>(queue), static_cast<void*>(&record));
    int value = 0x5a5a5a5a;
    CHECK_EQ(xQueueSend(queue, &value, 0), pdPASS);
    CHECK_EQ(memcmp(storage, &value, sizeof(value)), 0);  // the item sits in the caller's storage
    int out = 0;
    CHECK_EQ(xQueueReceive(queue, &out, 0), pdPASS);
    CHECK_EQ(out, value);
    // The one item was received again, so all three places are free.
    CHECK_EQ(uxQueueSpacesAvailable(queue), 3u);
    vQueueDelete(queue);

    // One record for each row of the table, since all four objects exist at the same time.
    StaticSemaphore_t semaphore_records[4];
    const struct {
        const char* what;
        SemaphoreHandle_t semaphore;
        // The count expected right after creation. A free mutex counts 1 because it can be taken
        // once.
        UBaseType_t count;
    } cases[] = {
        {"binary, created empty", xSemaphoreCreateBinaryStatic(&semaphore_records[0]), 0},
        {"counting", xSemaphoreCreateCountingStatic(5, 2, &semaphore_records[1]), 2},
        {"mutex, created free", xSemaphoreCreateMutexStatic(&semaphore_records[2]), 1},
        {"recursive mutex, created free", xSemaphoreCreateRecursiveMutexStatic(&semaphore_records[3]), 1},
    };
    for (const auto& row : cases) {
        CAPTURE(row.what);
        REQUIRE(row.semaphore != nullptr);
        CHECK_EQ(uxSemaphoreGetCount(row.semaphore), row.count);
    }
    // The rows are picked by index from here on: 0 is the binary semaphore, 2 the mutex, 3 the
    // recursive mutex. A change to the table's order must be carried over here.
    CHECK_EQ(xSemaphoreTake(cases[2].semaphore, 0), pdPASS);
    CHECK_EQ(xSemaphoreGetMutexHolder(cases[2].semaphore), xTaskGetCurrentTaskHandle());
    CHECK_EQ(xSemaphoreGive(cases[2].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreTakeRecursive(cases[3].semaphore, 0), pdPASS);
    CHECK_EQ(xSemaphoreTakeRecursive(cases[3].semaphore, 0), pdPASS);
    CHECK_EQ(xSemaphoreGiveRecursive(cases[3].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreGiveRecursive(cases[3].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreGive(cases[0].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreTake(cases[0].semaphore, 0), pdPASS);
    // Deletes the objects while their records, which are locals of this test, still exist.
    for (const auto& row : cases) vSemaphoreDelete(row.semaphore);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("event groups, stream and message buffers live in the buffers given") {
    const size_t free_before = xPortGetFreeHeapSize();
    StaticEventGroup_t group_record;
    EventGroupHandle_t group = xEventGroupCreateStatic(&group_record);
    REQUIRE(group != nullptr);
    xEventGroupSetBits(group, 0x5);
    // Waits for bit 0x4 and clears it on exit. The result is the value before the clearing, 0x5,
    // which leaves 0x1 in the group.
    CHECK_EQ(xEventGroupWaitBits(group, 0x4, pdTRUE, pdFALSE, 0), 0x5u);
    CHECK_EQ(xEventGroupGetBits(group), 0x1u);
    vEventGroupDelete(group);

    StaticStreamBuffer_t stream_record;
    // A stream buffer holds one byte less than its storage, so 9 bytes of storage hold 8 of data.
    uint8_t stream_storage[8 + 1];
    StreamBufferHandle_t stream = xStreamBufferCreateStatic(sizeof(stream_storage), 2, stream_storage, &stream_record);
    REQUIRE(stream != nullptr);
    // Ten bytes are offered with no time to wait, so the first 8 are stored and "89" is left out.
    CHECK_EQ(xStreamBufferSend(stream, "0123456789", 10, 0), 8u);
    char out[16] = {};
    CHECK_EQ(xStreamBufferReceive(stream, out, sizeof(out), 0), 8u);
    CHECK_EQ(std::string(out, 8), "01234567");
    vStreamBufferDelete(stream);

    StaticMessageBuffer_t message_record;
    uint8_t message_storage[32 + 1];
    MessageBufferHandle_t messages = xMessageBufferCreateStatic(sizeof(message_storage), message_storage,
                                                                &message_record);
    REQUIRE(messages != nullptr);
    CHECK_EQ(xMessageBufferSend(messages, "hello", 5, 0), 5u);
    // The receive returns the length of the one message, 5, although `out` has room for 16 bytes.
    CHECK_EQ(xMessageBufferReceive(messages, out, sizeof(out), 0), 5u);
    vMessageBufferDelete(messages);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("a static timer fires and is deleted without touching the heap") {
    const size_t free_before = xPortGetFreeHeapSize();
    StaticTimer_t record;
    int fired = 0;
    // The callback captures nothing, as it must convert to a plain function pointer. It finds the
    // counter through the timer ID, so `fired` has to outlive the timer.
    TimerHandle_t timer =
        xTimerCreateStatic("static", 10, pdFALSE, &fired, [](TimerHandle_t self) {
            ++*static_cast<int*>(pvTimerGetTimerID(self));
        }, &record);
    REQUIRE(timer != nullptr);
    CHECK_EQ(std::string(pcTimerGetName(timer)), "static");
    CHECK_EQ(xTimerStart(timer, 0), pdPASS);
    // Twice the period of 10 ticks, and the count must still be 1, because pdFALSE makes this a
    // one-shot timer.
    vTaskDelay(20);
    CHECK_EQ(fired, 1);
    CHECK_EQ(xTimerDelete(timer, 0), pdPASS);
    vTaskDelay(1);  // the service task carries the deletion out
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("a static task runs, is reclaimed without touching the heap, and its buffers serve again") {
    // Static, so the record and stack outlast any single round and are not part of this function's
    // frame.
    static StaticTask_t record;
    static StackType_t stack[1024];
    const size_t free_before = xPortGetFreeHeapSize();
    const UBaseType_t tasks_before = uxTaskGetNumberOfTasks();
    // The second round builds a task in the memory the first one used.
    for (int round = 1; round <= 2; round++) {
        CAPTURE(round);
        int ran = 0;
        TaskHandle_t task = xTaskCreateStatic(
            [](void* parameter) {
                ++*static_cast<int*>(parameter);
                vTaskDelete(nullptr);
            },
            "static task", 1024, &ran, 5, stack, &record);
        REQUIRE(task != nullptr);
        CHECK_EQ(static_cast<void*>(task), static_cast<void*>(&record));
        CHECK_EQ(ran, 1);  // higher priority: it ran inside the creation
        // The task deleted itself and could not release the stack it was running on. The idle task
        // finishes that, so it must run before the counts are compared and the buffers are used
        // again.
        let_idle_run();
        CHECK_EQ(uxTaskGetNumberOfTasks(), tasks_before);
        CHECK_EQ(xPortGetFreeHeapSize(), free_before);
    }

    TaskHandle_t sleeper = xTaskCreateStatic([](void*) { vTaskDelay(portMAX_DELAY); }, "sleeper", 1024, nullptr,
                                             1, stack, &record);
    TaskStatus_t status;
    // pdTRUE asks for the stack high-water mark to be worked out, and eInvalid for the task's real
    // state to be looked up.
    vTaskGetInfo(sleeper, &status, pdTRUE, eInvalid);
    CHECK_EQ(status.pxStackBase, stack);
    // The mark is the smallest amount of stack that was ever free, so it must lie strictly between
    // nothing and the full 1024.
    CHECK_GT(status.usStackHighWaterMark, 0u);
    CHECK_LT(status.usStackHighWaterMark, 1024u);
    CHECK_EQ(std::string(pcTaskGetName(sleeper)), "sleeper");
    vTaskDelete(sleeper);
    let_idle_run();
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

// --- a task record reused once its task is deleted -----------------------------
// Each in a fresh process: before the task deleted by another task was off
// the task list when vTaskDelete returned, these corrupted the list.

namespace {

// Does not end by itself in these scenarios, so the deletion comes from another task.
void wait_forever(void*) { vTaskDelay(portMAX_DELAY); }

StaticTask_t reused_record;
StackType_t reused_stack[1024];

// Re-creates a task in the record and stack of one just deleted, then reads
// the task table into an array of exactly the number of tasks, followed by
// guard entries that must stay untouched.
void reuse_record_task(void*) {
    // The driver does not block in this loop and outranks the idle task, which therefore cannot
    // tidy up between rounds. Each creation relies on vTaskDelete alone having let go of the
    // record.
    for (int round = 0; round < 3; round++) {
        TaskHandle_t task =
            xTaskCreateStatic(wait_forever, "reused", 1024, nullptr, 1, reused_stack, &reused_record);
        vTaskDelete(task);
    }
    // This task is left alive, so exactly one "reused" entry belongs in the table.
    xTaskCreateStatic(wait_forever, "reused", 1024, nullptr, 1, reused_stack, &reused_record);
    constexpr UBaseType_t GUARDS = 4;
    const UBaseType_t count = uxTaskGetNumberOfTasks();
    TaskStatus_t table[16 + GUARDS];
    memset(static_cast<void*>(table), 0x5a, sizeof(table));
    // Passes the exact task count as the array's size, not its real length, so a list with an
    // extra entry cannot go unnoticed. With 4 tasks, rows 0 to 3 are filled and rows 4 to 7 are
    // the guards.
    const UBaseType_t listed = count <= 16 ? uxTaskGetSystemState(table, count, nullptr) : 0;
    bool guards_intact = true;
    for (UBaseType_t i = count; i < count + GUARDS; i++) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&table[i]);
        for (size_t b = 0; b < sizeof(TaskStatus_t); b++) guards_intact = guards_intact && bytes[b] == 0x5a;
    }
    int reused_rows = 0;
    // An entry left over from a deleted round would carry the same name and raise this above 1.
    for (UBaseType_t i = 0; i < listed; i++) reused_rows += strcmp(table[i].pcTaskName, "reused") == 0 ? 1 : 0;
    // The test case searches for this line word for word, so the two must change together.
    printf("tasks %lu listed %lu reused %d guards %s\n", count, listed, reused_rows,
           guards_intact ? "intact" : "written");
    vTaskDelay(5);  // the idle task runs and finds a sound list
    printf("after idle tasks %lu\n", uxTaskGetNumberOfTasks());
    fflush(stdout);
    vTaskEndScheduler();
}

// The creating function keeps the task's record and stack in its own frame
// and deletes the task before it returns (as FreeRTOS's static allocation
// demo does); the frame is then written over by another call.
__attribute__((noinline)) void create_and_delete_in_frame() {
    StaticTask_t record;
    StackType_t stack[512];
    // At priority 5 the task outranks the driver at 3, so it runs at once on this stack and is
    // blocked in its delay when it is deleted.
    TaskHandle_t task = xTaskCreateStatic(wait_forever, "in frame", 512, nullptr, 5, stack, &record);
    vTaskDelete(task);
}

__attribute__((noinline)) void scribble_over_frame() {
    // As large as the record and stack together plus 1024 bytes to spare, so that it covers the
    // frame of the call before it.
    unsigned char junk[sizeof(StaticTask_t) + 512 * sizeof(StackType_t) + 1024];
    memset(junk, 0xa5, sizeof(junk));
    // Hands the array's address to the compiler as used memory. Otherwise the memset could be
    // dropped, because nothing reads the array.
    __asm__ volatile("" : : "r"(junk) : "memory");
}

void record_in_frame_task(void*) {
    const UBaseType_t count = uxTaskGetNumberOfTasks();
    // Both functions are called from this same frame, one after the other, so the second reuses
    // the stack space of the first.
    for (int round = 0; round < 3; round++) {
        create_and_delete_in_frame();
        scribble_over_frame();
    }
    vTaskDelay(5);  // the idle task runs
    printf("tasks before %lu after %lu\n", count, uxTaskGetNumberOfTasks());
    fflush(stdout);
    vTaskEndScheduler();
}

int run_in_scheduler(TaskFunction_t code) {
    vHostRtosUseVirtualClock();
    // Priority 3 lies between the tasks the drivers create: "reused" at 1 does not run before its
    // deletion, "in frame" at 5 does.
    xTaskCreate(code, "driver", 4096, nullptr, 3, nullptr);
    // Returns once the driver has called vTaskEndScheduler, so each driver has to end with that
    // call.
    vTaskStartScheduler();
    return 0;
}

// The names are the strings the test cases below pass to spawn_scenario, and must match them.
HOST_RTOS_SCENARIO("static_record_reused_after_delete") { return run_in_scheduler(reuse_record_task); }
HOST_RTOS_SCENARIO("static_record_in_deleting_frame") { return run_in_scheduler(record_in_frame_task); }

} // namespace

TEST_CASE("a static task's record and stack serve again as soon as another task deleted it") {
    const auto result = spawn_scenario("static_record_reused_after_delete");
    CAPTURE(result.out);
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    // The runner, the idle and timer service tasks and one "reused".
    CHECK(result.out.find("tasks 4 listed 4 reused 1 guards intact\n") != std::string::npos);
    // The count is unchanged after the idle task had its turn, so no deleted round was counted off
    // twice.
    CHECK(result.out.find("after idle tasks 4\n") != std::string::npos);
}

TEST_CASE("a static task kept in the frame of the function that deletes it is not touched after the return") {
    const auto result = spawn_scenario("static_record_in_deleting_frame");
    CAPTURE(result.out);
    CAPTURE(result.err);
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    // The driver, the idle task and the timer service task, before the three rounds and after
    // them.
    CHECK(result.out.find("tasks before 3 after 3\n") != std::string::npos);
}
