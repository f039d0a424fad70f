// Footprint (c): the minimal board, the service module and one service that
// the service manager starts, then the report.
#include "footprint_report.h"

#include "mps2_an385_board.h"

#include "nimbra/device_types/uart_controller.h"
#include "nimbra/service/service_manager.h"

#include <FreeRTOS.h>
#include <task.h>

#include <cstdlib>

namespace {

// Says hello on the UART when it starts.
error_t greet(ServiceInstance*, void*) {
    Device* uart = nullptr;
    if (device_get_by_name("uart0", &uart) != ERROR_NONE) return ERROR_NOT_FOUND;
    static const uint8_t HELLO[] = "hello from a service\n";
    return uart_controller_write_bytes(uart, HELLO, sizeof(HELLO) - 1, portMAX_DELAY);
}

const ServiceManifest GREETER = {
    .id = "greeter",
    .create_service = [](const ServiceManifest*) -> void* { return nullptr; },
    .destroy_service = [](const ServiceManifest*, void*) {},
    .on_start = greet,
    .on_stop = nullptr,
};

void boot_task(void*) {
    if (kernel_init(mps2_an385_board_modules, mps2_an385_board_devices) != ERROR_NONE) std::exit(1);
    if (service_manager_add(&GREETER, true) != ERROR_NONE) std::exit(1);
    footprint_report("service");
    std::exit(0);
}

} // namespace

int main() {
    xTaskCreate(boot_task, "main", 1024, nullptr, 2, nullptr);
    vTaskStartScheduler();
    return 1;
}
