// Boots the posix-sim board with the application's overlay and checks what
// the overlay changed: the status LED is there and white, the radio is
// added but stopped, the board's own devices run.
#include "app_board.h"
#include "console_led.h"

#include <FreeRTOS.h>
#include <task.h>
#include <nimbra/device.h>
#include <nimbra/kernel_init.h>

#include <cstdio>

static int result = 1;

static Device* find(const char* name) {
    Device* device = nullptr;
    return device_get_by_name(name, &device) == ERROR_NONE ? device : nullptr;
}

static bool is_ready(const char* name) {
    Device* device = find(name);
    return device != nullptr && device_is_ready(device);
}

static void app_task(void*) {
    if (kernel_init(app_board_modules, app_board_devices) == ERROR_NONE) {
        const RgbColor shown = console_led_shown();
        const bool white = shown.red == 255 && shown.green == 255 && shown.blue == 255;
        const bool radio_off = find("wifi0") != nullptr && !is_ready("wifi0");
        std::printf("status-led %s, wifi0 %s, led-gpio %s\n", is_ready("status-led") && white ? "white" : "wrong",
                    radio_off ? "stopped" : "wrong", is_ready("led-gpio") ? "started" : "wrong");
        if (white && radio_off && is_ready("status-led") && is_ready("led-gpio")) result = 0;
    }
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

int main() {
    if (xTaskCreate(app_task, "app", 8192, nullptr, 1, nullptr) != pdPASS) return 1;
    vTaskStartScheduler();
    return result;
}
