// Arguments the RTOS refuses end the process through the assertion hook,
// which logs the position and aborts. Each case runs in a child process.
#include "task_fixture.h"

#include "child_process.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#if NIMBRA_TEST_ON_HOST_RTOS
#include <host_rtos.h>
#endif
#include <message_buffer.h>
#include <semphr.h>
#include <stream_buffer.h>
#include <timers.h>

#include <csignal>
#include <functional>

using namespace host_rtos_test;
using nimbra::test::ChildResult;
using nimbra::test::run_in_child;

namespace {

// Expects the child to die of SIGABRT after printing the assertion text. A body that returns fails
// the first check, and a crash such as a segmentation fault fails the second, so neither passes
// for a refusal.
void check_asserts(const std::string& what, const std::function<void()>& body) {
    CAPTURE(what);
    const ChildResult result = run_in_child(body);
    CHECK(result.signaled);
    CHECK_EQ(result.signal, SIGABRT);
    CHECK_NE(result.out.find("Assert triggered at"), std::string::npos);
}

// Handed only to creations that are to be refused. It returns at once, which a FreeRTOS task that
// really ran must not do.
void nothing(void*) {}

} // namespace

TEST_CASE("refused arguments fail the assertion") {
    // Made in the parent and captured by value: the forked child has a copy of the memory, so the
    // handles are valid there too. The length of 2 matters to the overwrite case, which needs a
    // queue longer than 1.
    QueueHandle_t queue = xQueueCreate(2, sizeof(int));
    EventGroupHandle_t group = xEventGroupCreate();
    const struct {
        const char* what;
        std::function<void()> body;
    } cases[] = {
        {"task priority of configMAX_PRIORITIES",
         [] { xTaskCreate(nothing, "too high", 1024, nullptr, configMAX_PRIORITIES, nullptr); }},
#if NIMBRA_TEST_ON_HOST_RTOS  // FreeRTOS creates the task, which crashes when it runs
        {"task without code", [] { xTaskCreate(nullptr, "no code", 1024, nullptr, 1, nullptr); }},
#endif
        {"priority set to configMAX_PRIORITIES", [] { vTaskPrioritySet(nullptr, configMAX_PRIORITIES); }},
        {"resume of a null task", [] { vTaskResume(nullptr); }},
        {"state of a null task", [] { eTaskGetState(nullptr); }},
        {"send to a null queue", [] { xQueueGenericSend(nullptr, nullptr, 0, queueSEND_TO_BACK); }},
        {"take of a null semaphore", [] { xSemaphoreTake(nullptr, 0); }},
        {"recursive take of a null mutex", [] { xQueueTakeMutexRecursive(nullptr, 0); }},
        {"delete of a null queue", [] { vQueueDelete(nullptr); }},
        {"queue of length 0", [] { xQueueCreate(0, sizeof(int)); }},
        {"null item for a queue of items", [queue] { xQueueSend(queue, nullptr, 0); }},
        {"overwrite on a queue longer than 1", [queue] {
             // A valid item, so that the queue's length is the only thing left to refuse.
             int value = 1;
             xQueueOverwrite(queue, &value);
         }},
        {"counting semaphore starting above its maximum", [] { xSemaphoreCreateCounting(2, 3); }},
        {"timer period of 0", [] { xTimerCreate("zero", 0, pdFALSE, nullptr, [](TimerHandle_t) {}); }},
        {"null event group", [] { xEventGroupSetBits(nullptr, 0x1); }},
#if NIMBRA_TEST_ON_HOST_RTOS  // FreeRTOS's event bits follow its 64-bit tick type: 56 usable bits
        {"setting a reserved event bit", [group] { xEventGroupSetBits(group, 0x01000000); }},
        {"clearing a reserved event bit", [group] { xEventGroupClearBits(group, 0x80000000u); }},
        {"waiting for a reserved event bit", [group] { xEventGroupWaitBits(group, 0x02000000, pdFALSE, pdFALSE, 0); }},
#endif
        {"waiting for no bits", [group] { xEventGroupWaitBits(group, 0, pdFALSE, pdFALSE, 0); }},
        {"sync waiting for no bits", [group] { xEventGroupSync(group, 0x1, 0, 0); }},
#if NIMBRA_TEST_ON_HOST_RTOS
        {"virtual clock chosen after the start", [] { vHostRtosUseVirtualClock(); }},
#endif
        {"free of a pointer not from the heap", [] {
             // Static memory is readable but not part of the heap. Pointing four ints in leaves 16
             // bytes of the array in front, where heap code that keeps a block header before the
             // memory would look.
             static int not_from_heap[8];
             vPortFree(&not_from_heap[4]);
         }},
        {"notification of a null task", [] { xTaskNotifyGive(nullptr); }},
        {"notification index out of range",
         [] { xTaskNotifyIndexed(xTaskGetCurrentTaskHandle(), configTASK_NOTIFICATION_ARRAY_ENTRIES, 1, eSetBits); }},
        {"notification wait index out of range",
         [] { xTaskNotifyWaitIndexed(configTASK_NOTIFICATION_ARRAY_ENTRIES, 0, 0, nullptr, 0); }},
        {"notification take index out of range",
         [] { ulTaskNotifyTakeIndexed(configTASK_NOTIFICATION_ARRAY_ENTRIES, pdTRUE, 0); }},
        {"stream buffer of size 0", [] { xStreamBufferCreate(0, 0); }},
        {"trigger level above the size", [] { xStreamBufferCreate(4, 5); }},
        {"message buffer no larger than a length", [] { xMessageBufferCreate(sizeof(size_t)); }},
        {"send to a null stream buffer", [] { xStreamBufferSend(nullptr, "x", 1, 0); }},
#if NIMBRA_TEST_ON_HOST_RTOS  // static creation is off in the platform's configuration
        {"static queue without a record", [] { xQueueCreateStatic(1, sizeof(int), nullptr, nullptr); }},
        {"static queue of items without storage", [] {
             // The record is supplied, so the missing storage is the only wrong argument; the next
             // two cases do the same for a stack and a stream buffer.
             static StaticQueue_t record;
             xQueueCreateStatic(1, sizeof(int), nullptr, &record);
         }},
        {"static task without a stack", [] {
             static StaticTask_t record;
             xTaskCreateStatic(nothing, "no stack", 64, nullptr, 1, nullptr, &record);
         }},
        {"static stream buffer without storage", [] {
             static StaticStreamBuffer_t record;
             xStreamBufferCreateStatic(4, 1, nullptr, &record);
         }},
#endif
        {"queue set too short for its members", [] {
             QueueHandle_t first = xQueueCreate(1, sizeof(int));
             QueueHandle_t second = xQueueCreate(1, sizeof(int));
             // A set needs room for the items of all its members, here 1 + 1 = 2, but gets 1. The
             // first send below fills the set, and the second finds no room in it to announce its
             // item.
             QueueSetHandle_t set = xQueueCreateSet(1);
             xQueueAddToSet(first, set);
             xQueueAddToSet(second, set);
             int value = 1;
             xQueueSend(first, &value, 0);
             xQueueSend(second, &value, 0);
         }},
    };
    // Each body changes only its child's copy of the RTOS state, so the cases do not affect one
    // another and the parent can still delete both objects.
    for (const auto& c : cases) check_asserts(c.what, c.body);
    vQueueDelete(queue);
    vEventGroupDelete(group);
}

TEST_CASE("giving a mutex held by another task fails the assertion") {
    TaskSet tasks;
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    // Of higher priority than the test, so it has taken the mutex and suspended itself by the time
    // spawn returns.
    TaskHandle_t holder = tasks.spawn("holder", 5, [&] {
        xSemaphoreTake(mutex, portMAX_DELAY);
        vTaskSuspend(nullptr);
        xSemaphoreGive(mutex);
    });
    REQUIRE_EQ(xSemaphoreGetMutexHolder(mutex), holder);
    // The child is a copy of the test's task, while its copy of the mutex still names the other
    // task as holder.
    check_asserts("give by a task that is not the holder", [mutex] { xSemaphoreGive(mutex); });
    // Lets the holder give the mutex back and finish, so that the mutex is not held when it is
    // deleted.
    vTaskResume(holder);
    vSemaphoreDelete(mutex);
}

TEST_CASE("a second task waiting on the same end of a stream buffer fails the assertion") {
    TaskSet tasks;
    StreamBufferHandle_t buffer = xStreamBufferCreate(4, 1);
    // The buffer is empty, so this reader blocks and occupies the receiving end while the child
    // tries to join it.
    tasks.spawn("reader", 5, [&] {
        char out[4];
        xStreamBufferReceive(buffer, out, sizeof(out), portMAX_DELAY);
    });
    check_asserts("second reader", [buffer] {
        char out[4];
        xStreamBufferReceive(buffer, out, sizeof(out), 10);
    });
    xStreamBufferSend(buffer, "read", 4, 0);  // taken by the waiting reader
    // No reader is left, so these 4 bytes stay and fill the buffer of 4. The writer spawned next
    // therefore has to block.
    xStreamBufferSend(buffer, "full", 4, 0);
    tasks.spawn("writer", 5, [&] { xStreamBufferSend(buffer, "more", 4, portMAX_DELAY); });
    check_asserts("second writer", [buffer] { xStreamBufferSend(buffer, "x", 1, 10); });
    char out[4];
    // Takes "full", which makes room for the blocked writer to send "more" and end. The second
    // receive takes that, so no task is waiting when the buffer is deleted.
    xStreamBufferReceive(buffer, out, sizeof(out), 0);
    xStreamBufferReceive(buffer, out, sizeof(out), 0);
    vStreamBufferDelete(buffer);
}

#if NIMBRA_TEST_ON_HOST_RTOS  // the host RTOS's own promise; a fork on FreeRTOS's port has no tick
TEST_CASE("a forked child is the forking task alone and can use the RTOS without blocking") {
    SemaphoreHandle_t mutex = xSemaphoreCreateMutex();
    const ChildResult result = run_in_child([mutex] {
        const char* name = pcTaskGetName(nullptr);
        // Each failed step sets its own bit, so the exit code names them all: 20 would mean 4 and
        // 16. The seven bits add up to at most 127, which fits in an exit status.
        int failures = 0;
        if (name == nullptr || std::string(name) != "test_runner") failures |= 1;
        // The mutex is free, so this returns without blocking. No other task exists in the child
        // that could end an unlimited wait.
        if (xSemaphoreTake(mutex, portMAX_DELAY) != pdPASS) failures |= 2;
        if (xSemaphoreGetMutexHolder(mutex) != xTaskGetCurrentTaskHandle()) failures |= 4;
        if (xSemaphoreGive(mutex) != pdPASS) failures |= 8;
        EventGroupHandle_t group = xEventGroupCreate();
        xEventGroupSetBits(group, 0x6);
        if (xEventGroupGetBits(group) != 0x6) failures |= 16;
        vEventGroupDelete(group);
        if (uxTaskGetStackHighWaterMark(nullptr) == 0) failures |= 32;
        // A wait with a deadline can only end by time: it times out.
        SemaphoreHandle_t empty = xSemaphoreCreateBinary();
        if (xSemaphoreTake(empty, 20) != pdFAIL) failures |= 64;
        vSemaphoreDelete(empty);
        vSemaphoreDelete(mutex);
        // Leaves without running exit handlers or static destructors, which belong to the test
        // runner the child was copied from.
        _exit(failures);
    });
    CHECK(result.exited);
    CHECK_EQ(result.exit_code, 0);
    // The child deleted only its own copy.
    vSemaphoreDelete(mutex);
}
#endif
