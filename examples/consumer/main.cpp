// One driver, one device and one service on the host RTOS.
#include <FreeRTOS.h>
#include <task.h>
#include <nimbra/device_types/rgb_led.h>
#include <nimbra/kernel_init.h>
#include <nimbra/log.h>
#include <nimbra/service/service_manager.h>

// The driver: an RGB LED that only logs its colour.
static RgbColor shown;
static error_t set_color(Device* device, RgbColor color) {
    shown = color;
    log_generic(LOG_LEVEL_INFO, "console_led", "%s shows (%u, %u, %u)", device->name, color.red, color.green, color.blue);
    return ERROR_NONE;
}
// The comma expression stores the colour first and then yields ERROR_NONE as the return value.
static error_t get_color(Device*, RgbColor* color) { return *color = shown, ERROR_NONE; }
static error_t enable(Device*) { return ERROR_NONE; }
static void disable(Device*) {}
static const RgbLedApi console_led_api = {set_color, get_color, enable, disable};
static const char* const compatible[] = {"example,console-led", nullptr};
// Driver and module point at each other, so the module is declared here and defined once the
// driver list exists.
extern Module app_module;
static Driver console_led = {"console_led", compatible, nullptr, nullptr, &console_led_api, &RGB_LED_TYPE, &app_module, nullptr};
static Driver* const app_drivers[] = {&console_led, nullptr};
Module app_module = {"app", nullptr, nullptr, app_drivers, nullptr, nullptr};

// The device, and the board's lists for kernel_init.
static Device led = {nullptr, "led0", nullptr, nullptr, nullptr, nullptr};
static Module* const modules[] = {&app_module, nullptr};
// The compatible text equals the driver's own entry; nothing else here ties `led` to
// `console_led`.
static const DtsDevice devices[] = {{&led, "example,console-led", DTS_DEVICE_STATUS_OKAY}, {}};

// The service: turns the LED green when it starts.
static error_t on_start(ServiceInstance*, void*) { return rgb_led_set_color(&led, {0, 255, 0}); }
static const ServiceManifest greeter = {
    "greeter", [](const ServiceManifest*) -> void* { return nullptr; }, [](const ServiceManifest*, void*) {}, on_start, nullptr};

// Starts as failure, so main returns 0 only when app_task has passed every check.
static int result = 1;
static void app_task(void*) {
    // The chain stops at the first failure and leaves `result` at 1. kernel_init comes first
    // because on_start uses the LED. The last check shows that the green of 255 went through the
    // driver's set_color into `shown`.
    if (kernel_init(modules, devices) == ERROR_NONE && service_manager_add(&greeter, true) == ERROR_NONE &&
        service_manager_stop("greeter") == ERROR_NONE && shown.green == 255) result = 0;
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

int main() {
    if (xTaskCreate(app_task, "app", 8192, nullptr, 1, nullptr) != pdPASS) return 1;
    // Comes back after app_task ends the scheduler, when `result` is final.
    vTaskStartScheduler();
    return result;
}
