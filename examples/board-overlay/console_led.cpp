// The console LED: shows its configured colour when it starts, then what it is told.
#include "console_led.h"

#include <nimbra/log.h>

namespace {

// One colour for the whole driver, not one per device: the last set_color wins, and get_color and
// console_led_shown both read it.
RgbColor shown;

error_t set_color(Device* device, RgbColor color) {
    shown = color;
    log_generic(LOG_LEVEL_INFO, "console_led", "%s shows (%u, %u, %u)", device->name, color.red, color.green, color.blue);
    return ERROR_NONE;
}
error_t get_color(Device*, RgbColor* color) { return *color = shown, ERROR_NONE; }
// Enabling and disabling leave the shown colour as it is.
error_t enable(Device*) { return ERROR_NONE; }
void disable(Device*) {}
// Goes through set_color, so the configured colour is logged and stored like a later change;
// config must point to a ConsoleLedConfig.
error_t start(Device* device) { return set_color(device, static_cast<const ConsoleLedConfig*>(device->config)->color); }
error_t stop(Device*) { return ERROR_NONE; }

const RgbLedApi api = {set_color, get_color, enable, disable};
const char* const compatible[] = {"example,console-led", nullptr};
Driver console_led = {"console_led", compatible, start, stop, &api, &RGB_LED_TYPE, &app_module, nullptr};
Driver* const drivers[] = {&console_led, nullptr};

} // namespace

Module app_module = {"app", nullptr, nullptr, drivers, nullptr, nullptr};

RgbColor console_led_shown(void) { return shown; }
