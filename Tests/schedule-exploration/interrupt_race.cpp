// Planted fault: an interrupt's stand-in racing a task on a shared flag
// without a critical section. A receiver's interrupt takes one byte from its
// FIFO per interrupt, adds it to `pending` (the flag the task polls) and
// wakes the task "reader"; while bytes remain it raises its line again.
// "reader" takes the pending bytes: it reads `pending`, reports the number on
// a queue and then clears `pending`. An interrupt taken at that queue call
// adds a byte that the clear throws away. (Taking `pending` inside
// taskENTER_CRITICAL/taskEXIT_CRITICAL would be the repair.)
#include "planted_program.h"

#include <host_rtos.h>
#include <queue.h>
#include <semphr.h>

#include <cstdio>

namespace {

constexpr int BURSTS = 20;
constexpr int BYTES_PER_BURST = 3;

HostRtosInterrupt_t receive_interrupt = -1;
SemaphoreHandle_t data_ready = nullptr;
QueueHandle_t reports = nullptr;
int fifo = 0;      // bytes the receiver holds (the interrupt's alone)
int pending = 0;   // bytes taken from the FIFO, not yet read by the task
int received = 0;  // bytes the interrupt took
int read_bytes = 0;

void on_receive(void*) {
    if (fifo == 0) return;
    fifo--;
    received++;
    pending++;
    BaseType_t woken = pdFALSE;
    xSemaphoreGiveFromISR(data_ready, &woken);
    if (fifo > 0) vHostRtosTriggerInterrupt(receive_interrupt);
    portYIELD_FROM_ISR(woken);
}

void reader(void*) {
    for (;;) {
        xSemaphoreTake(data_ready, portMAX_DELAY);
        const int bytes = pending;
        xQueueSend(reports, &bytes, 0);  // a full queue drops the report
        pending = 0;
        read_bytes += bytes;
    }
}

// The line's other side: bursts of bytes arriving every 5 ticks.
void sender(void*) {
    for (int i = 0; i < BURSTS; i++) {
        taskENTER_CRITICAL();
        fifo += BYTES_PER_BURST;
        taskEXIT_CRITICAL();
        vHostRtosTriggerInterrupt(receive_interrupt);
        vTaskDelay(5);
    }
    vTaskDelay(20);  // the last bytes come in
    planted::worker_done();
}

void create_tasks() {
    data_ready = xSemaphoreCreateBinary();
    reports = xQueueCreate(16, sizeof(int));
    receive_interrupt = xHostRtosCreateInterrupt("receive", on_receive, nullptr);
    xTaskCreate(reader, "reader", 4096, nullptr, 3, nullptr);
    xTaskCreate(sender, "sender", 4096, nullptr, 2, nullptr);
}

bool verdict() {
    if (read_bytes == received && received == BURSTS * BYTES_PER_BURST) return true;
    printf("lost bytes: the interrupt took %d, the reader read %d\n", received, read_bytes);
    return false;
}

} // namespace

int main() { return planted::run(create_tasks, 1, verdict); }
