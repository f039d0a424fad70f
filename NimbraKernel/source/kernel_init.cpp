// Board start-up: the kernel's own module with its generic drivers, the
// board's modules, then the board's devices in list order.
#include "nimbra/kernel_init.h"

#include "device_list_check.h"

#include "nimbra/drivers/battery_sense.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_hog.h"
#include "nimbra/drivers/pwm_backlight.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/drivers/rgb_led_pwm.h"
#include "nimbra/log.h"
#include "nimbra/root.h"

#include "nimbra/check.h"

namespace {

const char* TAG = "kernel";

// Added in this order by start_kernel_module, with the root driver first.
Driver* const KERNEL_DRIVERS[] = {
    &root_driver,
    &battery_sense_driver,
    &battery_sense_power_supply_driver,
    &gpio_hog_driver,
    &pwm_backlight_driver,
    &gpio_backlight_driver,
    &rgb_led_gpio_driver,
    &rgb_led_pwm_driver,
};

// The drivers are not removed when the module stops, so a driver that is
// still constructed was added by an earlier start: constructing it again
// would drop its binding count and list it twice.
error_t start_kernel_module() {
    for (Driver* driver : KERNEL_DRIVERS) {
        if (driver->internal != nullptr) continue;
        // The first failure ends the start and leaves the earlier drivers added. A later start
        // skips those and goes on with the rest.
        if (driver_construct_add(driver) != ERROR_NONE) return ERROR_RESOURCE;
    }
    return ERROR_NONE;
}

// Nothing is undone: the drivers stay added, which the check in start_kernel_module allows for.
error_t stop_kernel_module() {
    return ERROR_NONE;
}

// A disabled device is constructed and added but not started, so it is known to the kernel without
// its driver's start having run. A status other than these two fails the check.
error_t init_device(const DtsDevice& entry) {
    switch (entry.status) {
        case DTS_DEVICE_STATUS_OKAY:
            if (device_construct_add_start(entry.device, entry.compatible) != ERROR_NONE) {
                log_generic(LOG_LEVEL_ERROR, TAG, "kernel_init failed to construct+add+start device: %s (%s)",
                            entry.device->name, entry.compatible);
                return ERROR_RESOURCE;
            }
            return ERROR_NONE;
        case DTS_DEVICE_STATUS_DISABLED:
            if (device_construct_add(entry.device, entry.compatible) != ERROR_NONE) {
                log_generic(LOG_LEVEL_ERROR, TAG, "kernel_init failed to construct+add device: %s (%s)",
                            entry.device->name, entry.compatible);
                return ERROR_RESOURCE;
            }
            return ERROR_NONE;
        default:
            NIMBRA_CHECK_FAILED("DTS status not implemented");
    }
}

} // namespace

extern "C" {

// The driver list is null because the start function adds the drivers itself, skipping those
// already constructed.
Module root_module = {
    .name = "kernel",
    .start = start_kernel_module,
    .stop = stop_kernel_module,
    .drivers = nullptr,
    .symbols = KERNEL_SYMBOLS,
    .internal = nullptr,
};

error_t kernel_init(Module* const* modules, const DtsDevice* devices) {
    log_generic(LOG_LEVEL_INFO, TAG, "init");
    if (module_construct_add_start(&root_module) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "root module init failed");
        return ERROR_RESOURCE;
    }
    for (Module* const* module = modules; *module != nullptr; module++) {
        if (module_construct_add_start(*module) != ERROR_NONE) {
            log_generic(LOG_LEVEL_ERROR, TAG, "dts module init failed: %s", (*module)->name);
            return ERROR_RESOURCE;
        }
    }
    // After the modules: their start hooks may add devices that the list names as parents.
    if (!nimbra::device_list_is_sound(devices)) return ERROR_RESOURCE;
    for (const DtsDevice* entry = devices; entry->device != nullptr; entry++) {
        if (init_device(*entry) != ERROR_NONE) return ERROR_RESOURCE;
    }
    log_generic(LOG_LEVEL_INFO, TAG, "init done");
    return ERROR_NONE;
}

} // extern "C"
