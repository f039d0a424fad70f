// Static creation: every kind of object built in the application's memory
// works like its heap twin, takes nothing from the RTOS heap, and its
// deletion leaves the memory to the application.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#include <message_buffer.h>
#include <semphr.h>
#include <stream_buffer.h>
#include <timers.h>

#include <cstring>

using namespace host_rtos_test;

TEST_CASE("queues, semaphores and mutexes live in the buffers given and free nothing") {
    const size_t free_before = xPortGetFreeHeapSize();
    StaticQueue_t record;
    uint8_t storage[3 * sizeof(int)];
    QueueHandle_t queue = xQueueCreateStatic(3, sizeof(int), storage, &record);
    REQUIRE(queue != nullptr);
    CHECK_EQ(static_cast<void*>(queue), static_cast<void*>(&record));
    int value = 0x5a5a5a5a;
    CHECK_EQ(xQueueSend(queue, &value, 0), pdPASS);
    CHECK_EQ(memcmp(storage, &value, sizeof(value)), 0);  // the item sits in the caller's storage
    int out = 0;
    CHECK_EQ(xQueueReceive(queue, &out, 0), pdPASS);
    CHECK_EQ(out, value);
    CHECK_EQ(uxQueueSpacesAvailable(queue), 3u);
    vQueueDelete(queue);

    StaticSemaphore_t semaphore_records[4];
    const struct {
        const char* what;
        SemaphoreHandle_t semaphore;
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
    CHECK_EQ(xSemaphoreTake(cases[2].semaphore, 0), pdPASS);
    CHECK_EQ(xSemaphoreGetMutexHolder(cases[2].semaphore), xTaskGetCurrentTaskHandle());
    CHECK_EQ(xSemaphoreGive(cases[2].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreTakeRecursive(cases[3].semaphore, 0), pdPASS);
    CHECK_EQ(xSemaphoreTakeRecursive(cases[3].semaphore, 0), pdPASS);
    CHECK_EQ(xSemaphoreGiveRecursive(cases[3].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreGiveRecursive(cases[3].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreGive(cases[0].semaphore), pdPASS);
    CHECK_EQ(xSemaphoreTake(cases[0].semaphore, 0), pdPASS);
    for (const auto& row : cases) vSemaphoreDelete(row.semaphore);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("event groups, stream and message buffers live in the buffers given") {
    const size_t free_before = xPortGetFreeHeapSize();
    StaticEventGroup_t group_record;
    EventGroupHandle_t group = xEventGroupCreateStatic(&group_record);
    REQUIRE(group != nullptr);
    xEventGroupSetBits(group, 0x5);
    CHECK_EQ(xEventGroupWaitBits(group, 0x4, pdTRUE, pdFALSE, 0), 0x5u);
    CHECK_EQ(xEventGroupGetBits(group), 0x1u);
    vEventGroupDelete(group);

    StaticStreamBuffer_t stream_record;
    uint8_t stream_storage[8 + 1];
    StreamBufferHandle_t stream = xStreamBufferCreateStatic(sizeof(stream_storage), 2, stream_storage, &stream_record);
    REQUIRE(stream != nullptr);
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
    CHECK_EQ(xMessageBufferReceive(messages, out, sizeof(out), 0), 5u);
    vMessageBufferDelete(messages);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("a static timer fires and is deleted without touching the heap") {
    const size_t free_before = xPortGetFreeHeapSize();
    StaticTimer_t record;
    int fired = 0;
    TimerHandle_t timer =
        xTimerCreateStatic("static", 10, pdFALSE, &fired, [](TimerHandle_t self) {
            ++*static_cast<int*>(pvTimerGetTimerID(self));
        }, &record);
    REQUIRE(timer != nullptr);
    CHECK_EQ(std::string(pcTimerGetName(timer)), "static");
    CHECK_EQ(xTimerStart(timer, 0), pdPASS);
    vTaskDelay(20);
    CHECK_EQ(fired, 1);
    CHECK_EQ(xTimerDelete(timer, 0), pdPASS);
    vTaskDelay(1);  // the service task carries the deletion out
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("a static task runs, is reclaimed without touching the heap, and its buffers serve again") {
    static StaticTask_t record;
    static StackType_t stack[1024];
    const size_t free_before = xPortGetFreeHeapSize();
    const UBaseType_t tasks_before = uxTaskGetNumberOfTasks();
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
        let_idle_run();
        CHECK_EQ(uxTaskGetNumberOfTasks(), tasks_before);
        CHECK_EQ(xPortGetFreeHeapSize(), free_before);
    }

    TaskHandle_t sleeper = xTaskCreateStatic([](void*) { vTaskDelay(portMAX_DELAY); }, "sleeper", 1024, nullptr,
                                             1, stack, &record);
    TaskStatus_t status;
    vTaskGetInfo(sleeper, &status, pdTRUE, eInvalid);
    CHECK_EQ(status.pxStackBase, stack);
    CHECK_GT(status.usStackHighWaterMark, 0u);
    CHECK_LT(status.usStackHighWaterMark, 1024u);
    CHECK_EQ(std::string(pcTaskGetName(sleeper)), "sleeper");
    vTaskDelete(sleeper);
    let_idle_run();
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}
