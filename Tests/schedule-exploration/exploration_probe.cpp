// A small program whose schedule the exploration tests look at, run as a
// child process: exploration_probe MODE [SEED]. With a SEED it runs under
// that schedule seed (vHostRtosSetScheduleSeed), without one as ordinary.
// It prints one line per event it sees, in order, and exits 0.
//   workload     tasks of three priorities, a queue, two timers expiring at
//                the same tick and a simulated interrupt; HOST_RTOS_TRACE may
//                name a trace file.
//   critical     a task and an interrupt update a count inside critical
//                sections while a higher task counts too; prints the count.
//   interrupt    a task triggers an interrupt whose handler readies a task of
//                higher priority with two FromISR calls in a row.
//   timers       two timers expiring at the same tick: which ran first.
//   assert       a fatal check fails in a task.
//   starve       a busy task of priority 3, making RTOS calls, keeps a ready
//                task of priority 2 from running for 100 ticks.
#include <FreeRTOS.h>
#include <host_rtos.h>
#include <queue.h>
#include <semphr.h>
#include <task.h>
#include <timers.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void end_run() {
    fflush(stdout);
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

// --- workload ---------------------------------------------------------------

QueueHandle_t items = nullptr;
HostRtosInterrupt_t tick_interrupt = -1;
volatile int interrupt_count = 0;

void on_interrupt(void*) { interrupt_count = interrupt_count + 1; }

void on_timer(TimerHandle_t timer) { printf("timer %s at %llu\n", pcTimerGetName(timer), (unsigned long long)xTaskGetTickCount()); }

void producer(void*) {
    for (int i = 0; i < 40; i++) {
        xQueueSend(items, &i, portMAX_DELAY);
        if (i % 8 == 0) vHostRtosTriggerInterrupt(tick_interrupt);
        if (i % 10 == 0) vTaskDelay(1);
    }
    vTaskDelete(nullptr);
}

void sampler(void*) {
    for (int i = 0; i < 6; i++) {
        vTaskDelay(2);
        printf("sampler at %llu sees %u queued, %d interrupts\n", (unsigned long long)xTaskGetTickCount(),
               (unsigned)uxQueueMessagesWaiting(items), interrupt_count);
    }
    vTaskDelete(nullptr);
}

void workload_main(void*) {
    items = xQueueCreate(4, sizeof(int));
    tick_interrupt = xHostRtosCreateInterrupt("probe", on_interrupt, nullptr);
    xTimerStart(xTimerCreate("a", 5, pdFALSE, nullptr, on_timer), 0);
    xTimerStart(xTimerCreate("b", 5, pdFALSE, nullptr, on_timer), 0);
    xTaskCreate(producer, "producer", 4096, nullptr, 2, nullptr);
    xTaskCreate(sampler, "sampler", 4096, nullptr, 3, nullptr);
    for (int received = 0; received < 40; received++) {
        int item = 0;
        xQueueReceive(items, &item, portMAX_DELAY);
        if (item % 5 == 0) printf("consumer got %d at %llu\n", item, (unsigned long long)xTaskGetTickCount());
    }
    vTaskDelay(20);
    printf("done at %llu, %d interrupts\n", (unsigned long long)xTaskGetTickCount(), interrupt_count);
    end_run();
}

// --- critical -----------------------------------------------------------------

constexpr int CRITICAL_ROUNDS = 300;
int shared_count = 0;
HostRtosInterrupt_t count_interrupt = -1;
int critical_interrupts = 0;

void count_from_interrupt(void*) {
    const UBaseType_t mask = taskENTER_CRITICAL_FROM_ISR();
    shared_count++;
    critical_interrupts++;
    taskEXIT_CRITICAL_FROM_ISR(mask);
}

void higher_counter(void*) {
    for (int i = 0; i < 20; i++) {
        vTaskDelay(1);
        taskENTER_CRITICAL();
        shared_count++;
        taskEXIT_CRITICAL();
    }
    vTaskDelete(nullptr);
}

void critical_main(void*) {
    count_interrupt = xHostRtosCreateInterrupt("count", count_from_interrupt, nullptr);
    xTaskCreate(higher_counter, "higher", 4096, nullptr, 3, nullptr);
    for (int i = 0; i < CRITICAL_ROUNDS; i++) {
        vHostRtosTriggerInterrupt(count_interrupt);
        taskENTER_CRITICAL();
        const int seen = shared_count;
        (void)xTaskGetTickCount();  // an RTOS call inside: no tick, no interrupt may land here
        shared_count = seen + 1;
        taskEXIT_CRITICAL();
    }
    vTaskDelay(30);
    printf("count %d expected %d\n", shared_count, CRITICAL_ROUNDS + 20 + critical_interrupts);
    end_run();
}

// --- interrupt ----------------------------------------------------------------

SemaphoreHandle_t first_signal = nullptr;
SemaphoreHandle_t second_signal = nullptr;
HostRtosInterrupt_t signal_interrupt = -1;

void signal_from_interrupt(void*) {
    BaseType_t woken = pdFALSE;
    xSemaphoreGiveFromISR(first_signal, &woken);
    printf("handler gave first, woken %ld\n", (long)woken);
    xSemaphoreGiveFromISR(second_signal, &woken);
    printf("handler gave second\n");
    portYIELD_FROM_ISR(woken);
    printf("handler returns\n");
}

void signalled(void*) {
    xSemaphoreTake(first_signal, portMAX_DELAY);
    xSemaphoreTake(second_signal, portMAX_DELAY);
    printf("signalled task runs\n");
    vTaskDelete(nullptr);
}

void interrupt_main(void*) {
    first_signal = xSemaphoreCreateBinary();
    second_signal = xSemaphoreCreateBinary();
    signal_interrupt = xHostRtosCreateInterrupt("signal", signal_from_interrupt, nullptr);
    xTaskCreate(signalled, "signalled", 4096, nullptr, 3, nullptr);
    printf("trigger\n");
    vHostRtosTriggerInterrupt(signal_interrupt);
    printf("after trigger\n");
    vTaskDelay(5);
    end_run();
}

// --- timers -------------------------------------------------------------------

void first_timer_wins(TimerHandle_t timer) {
    static bool has_printed = false;
    if (!has_printed) printf("first %s\n", pcTimerGetName(timer));
    has_printed = true;
}

void timers_main(void*) {
    // Armed by one command batch: both expire at the same tick.
    vTaskSuspendAll();
    xTimerStart(xTimerCreate("a", 3, pdFALSE, nullptr, first_timer_wins), 0);
    xTimerStart(xTimerCreate("b", 3, pdFALSE, nullptr, first_timer_wins), 0);
    xTaskResumeAll();
    vTaskDelay(10);
    end_run();
}

// --- assert -------------------------------------------------------------------

void assert_main(void*) {
    vTaskDelay(3);
    configASSERT(xTaskGetTickCount() == 0);
    end_run();
}

// --- starve -------------------------------------------------------------------

void starved(void*) {
    printf("starved task ran\n");
    vTaskDelete(nullptr);
}

void starve_main(void*) {
    vTaskPrioritySet(nullptr, 3);
    xTaskCreate(starved, "starved", 4096, nullptr, 2, nullptr);
    const TickType_t start = xTaskGetTickCount();
    while (xTaskGetTickCount() - start < 100) {
    }
    vTaskDelay(1);
    end_run();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    TaskFunction_t body = nullptr;
    if (strcmp(argv[1], "workload") == 0) body = workload_main;
    if (strcmp(argv[1], "critical") == 0) body = critical_main;
    if (strcmp(argv[1], "interrupt") == 0) body = interrupt_main;
    if (strcmp(argv[1], "timers") == 0) body = timers_main;
    if (strcmp(argv[1], "assert") == 0) body = assert_main;
    if (strcmp(argv[1], "starve") == 0) body = starve_main;
    if (body == nullptr) return 2;
    vHostRtosUseVirtualClock();
    if (argc > 2) vHostRtosSetScheduleSeed(strtoull(argv[2], nullptr, 10));
    xTaskCreate(body, "main", 8192, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;
}
