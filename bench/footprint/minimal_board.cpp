// Footprint (b): the kernel booting the minimal board (root, UART, GPIO
// controller, one LED: the mps2-an385 board), then the report.
#include "footprint_report.h"

#include "mps2_an385_board.h"

#include <FreeRTOS.h>
#include <task.h>

#include <cstdlib>

namespace {

void boot_task(void*) {
    if (kernel_init(mps2_an385_board_modules, mps2_an385_board_devices) != ERROR_NONE) std::exit(1);
    footprint_report("kernel");
    std::exit(0);
}

} // namespace

int main() {
    xTaskCreate(boot_task, "main", 1024, nullptr, 2, nullptr);
    vTaskStartScheduler();
    return 1;
}
