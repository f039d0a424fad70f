// Scheduling under the configurations the platform does not use, built once
// per configuration (the FreeRTOSConfig.h of the variant's folder comes
// first): time slicing among tasks of equal priority (configUSE_TIME_SLICING
// 1) and co-operative scheduling (configUSE_PREEMPTION 0). The same program
// checks a FreeRTOS kernel tree built with the same configuration.
// A plain program: prints what it checks and exits with 1 on a failure.
#include <FreeRTOS.h>
#include <message_buffer.h>
#include <semphr.h>
#include <stream_buffer.h>
#include <task.h>
#if NIMBRA_TEST_ON_HOST_RTOS
#include <host_rtos.h>
#endif

#include "../spin_pause.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UBaseType_t CHECKER_PRIORITY = 2;
int failures = 0;

void check(bool condition, const char* what) {
    printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    fflush(stdout);
    if (!condition) failures++;
}

// Busy-waits without giving the processor away until the tick count has
// moved on by ticks (each reading is an RTOS call).
[[maybe_unused]] void poll_ticks(TickType_t ticks) {
    const TickType_t start = xTaskGetTickCount();
    while (xTaskGetTickCount() - start < ticks) spin_pause();
}

#if configUSE_TIME_SLICING && configUSE_PREEMPTION

// Two tasks of equal priority that never block note each change of turn.
constexpr int TURNS = 8;
// How many ticks a turn may last.
constexpr TickType_t TURN_TICKS = 1 + LATE_PREEMPTION_TICKS;
std::atomic<int> turn_count {0};
std::atomic<char> last_turn {0};
char turns[TURNS + 1] = {};
TickType_t turn_ticks[TURNS] = {};

void slicing_task(void* parameter) {
    const char name = *static_cast<const char*>(parameter);
    while (turn_count.load() < TURNS) {
        spin_pause();
        if (last_turn.load() == name) continue;
        // The note is made whole before the turn can end.
        taskENTER_CRITICAL();
        const int at = turn_count.load();
        if (at < TURNS) {
            turns[at] = name;
            turn_ticks[at] = xTaskGetTickCountFromISR();
            last_turn = name;
            turn_count++;
        }
        taskEXIT_CRITICAL();
    }
    vTaskDelete(nullptr);
}

void check_time_slicing() {
    static const char first = 'A';
    static const char second = 'B';
    xTaskCreate(slicing_task, "A", 4096, const_cast<char*>(&first), 1, nullptr);
    xTaskCreate(slicing_task, "B", 4096, const_cast<char*>(&second), 1, nullptr);
    vTaskDelay(200);
    check(turn_count.load() >= TURNS, "tasks of equal priority that never block take turns");
    check(strncmp(turns, "ABABABAB", TURNS) == 0, "the turns go round in the order the tasks became ready");
    bool is_every_tick = true;
    for (int i = 1; i < TURNS; i++) is_every_tick = is_every_tick && turn_ticks[i] - turn_ticks[i - 1] <= TURN_TICKS;
    if (!is_every_tick) {
        for (int i = 0; i < TURNS; i++) printf("turn %c at tick %lu\n", turns[i], static_cast<unsigned long>(turn_ticks[i]));
    }
    check(is_every_tick, "a turn ends at the next tick");
}

#endif

#if configSUPPORT_STATIC_ALLOCATION

void check_static_buffers() {
    StaticStreamBuffer_t stream_record;
    uint8_t stream_storage[10];
    StreamBufferHandle_t stream = xStreamBufferCreateStatic(sizeof(stream_storage), 1, stream_storage, &stream_record);
    check(xStreamBufferSpacesAvailable(stream) == sizeof(stream_storage) - 1,
          "a static stream buffer over N bytes has N - 1 spaces");
    check(xStreamBufferSend(stream, "0123456789abcdef", 16, 0) == sizeof(stream_storage) - 1,
          "a static stream buffer over N bytes holds N - 1");
    vStreamBufferDelete(stream);

    StaticMessageBuffer_t message_record;
    uint8_t message_storage[24];
    MessageBufferHandle_t messages =
        xMessageBufferCreateStatic(sizeof(message_storage), message_storage, &message_record);
    const size_t room = sizeof(message_storage) - 1 - sizeof(configMESSAGE_BUFFER_LENGTH_TYPE);
    check(xMessageBufferSpacesAvailable(messages) == sizeof(message_storage) - 1,
          "a static message buffer over N bytes has N - 1 spaces");
    check(xMessageBufferSend(messages, "0123456789abcdefghijklmn", room + 1, 0) == 0,
          "a message one byte longer than N - 1 less its length does not fit");
    check(xMessageBufferSend(messages, "0123456789abcdefghijklmn", room, 0) == room, "one of that length does");
    vMessageBufferDelete(messages);
}

#endif

#if configUSE_PREEMPTION == 0

std::atomic<bool> has_high_started {false};
std::atomic<bool> has_high_run {false};
SemaphoreHandle_t high_wake = nullptr;

void timed_high_task(void*) {
    has_high_started = true;
    vTaskDelay(2);
    has_high_run = true;
    xSemaphoreTake(high_wake, portMAX_DELAY);
    has_high_run = false;
    vTaskDelete(nullptr);
}

void check_cooperative() {
    high_wake = xSemaphoreCreateBinary();
    xTaskCreate(timed_high_task, "high", 4096, nullptr, CHECKER_PRIORITY + 2, nullptr);
    check(!has_high_started.load(), "a task created at a higher priority does not run before the creator blocks");
    vTaskDelay(1);
    check(has_high_started.load(), "it runs once the creator blocks");
    poll_ticks(10);
    check(!has_high_run.load(), "a higher task whose delay ended waits while the running one polls");
    taskYIELD();
    check(has_high_run.load(), "it runs once the running task yields");
    xSemaphoreGive(high_wake);
    check(has_high_run.load(), "a give does not switch to the higher task it readies");
    vTaskDelay(1);
    check(!has_high_run.load(), "it runs once the giver blocks");
    vSemaphoreDelete(high_wake);
}

#endif

void checker_task(void*) {
#if configUSE_TIME_SLICING && configUSE_PREEMPTION
    check_time_slicing();
#endif
#if configSUPPORT_STATIC_ALLOCATION
    check_static_buffers();
#endif
#if configUSE_PREEMPTION == 0
    check_cooperative();
#endif
    fflush(stdout);
    _Exit(failures == 0 ? 0 : 1);
}

} // namespace

extern "C" void vAssertCalled(unsigned long line, const char* file) {
    fprintf(stderr, "Assert triggered at %s:%lu\n", file, line);
    abort();
}

int main() {
#if NIMBRA_TEST_ON_HOST_RTOS
    vHostRtosUseVirtualClock();
#endif
    xTaskCreate(checker_task, "checker", 8192, nullptr, CHECKER_PRIORITY, nullptr);
    vTaskStartScheduler();
    return 2;
}
