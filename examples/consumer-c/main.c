/* One driver and one device on the host RTOS, in C. */
#include <FreeRTOS.h>
#include <task.h>
#include <nimbra/device_types/rgb_led.h>
#include <nimbra/kernel_init.h>
#include <nimbra/log.h>

#include <stddef.h>

/* The driver: an RGB LED that only logs its colour. */
static RgbColor shown;
static error_t set_color(Device* device, RgbColor color) {
    /* The colour is kept once for the driver, not per device, so a second LED bound to it would
       overwrite the first one's value. */
    shown = color;
    log_generic(LOG_LEVEL_INFO, "console_led", "%s shows (%u, %u, %u)", device->name, color.red, color.green, color.blue);
    return ERROR_NONE;
}
static error_t get_color(Device* device, RgbColor* color) {
    (void)device;
    *color = shown;
    return ERROR_NONE;
}
static error_t enable(Device* device) {
    (void)device;
    return ERROR_NONE;
}
static void disable(Device* device) { (void)device; }
static const RgbLedApi console_led_api = {set_color, get_color, enable, disable};
static const char* const compatible[] = {"example,console-led", NULL};
/* Declared ahead because the driver points to its module while the module's list points back to
   the driver. */
extern Module app_module;
static Driver console_led = {"console_led", compatible, NULL, NULL, &console_led_api, &RGB_LED_TYPE, &app_module, NULL};
static Driver* const app_drivers[] = {&console_led, NULL};
Module app_module = {"app", NULL, NULL, app_drivers, NULL, NULL};

/* The device, and the board's lists for kernel_init. */
static Device led = {NULL, "led0", NULL, NULL, NULL, NULL};
static Module* const modules[] = {&app_module, NULL};
/* The string repeats the entry in `compatible`; a null entry ends the list, since kernel_init gets
   no count. */
static const DtsDevice devices[] = {{&led, "example,console-led", DTS_DEVICE_STATUS_OKAY}, {NULL, NULL, 0}};

/* Starts as failure, so a step that fails leaves a non-zero exit code. */
static int result = 1;
static void app_task(void* parameter) {
    (void)parameter;
    const RgbColor green = {0, 255, 0};
    RgbColor read_back = {0, 0, 0};
    /* The LED is used only once kernel_init succeeds; read_back starts at 0, so 255 must have come
       through set_color. */
    if (kernel_init(modules, devices) == ERROR_NONE && rgb_led_set_color(&led, green) == ERROR_NONE &&
        rgb_led_get_color(&led, &read_back) == ERROR_NONE && read_back.green == 255) {
        result = 0;
    }
    vTaskEndScheduler();
    vTaskDelete(NULL);
}

int main(void) {
    if (xTaskCreate(app_task, "app", 8192, NULL, 1, NULL) != pdPASS) return 1;
    /* Returns only after app_task ends the scheduler, so result is already final. */
    vTaskStartScheduler();
    return result;
}
