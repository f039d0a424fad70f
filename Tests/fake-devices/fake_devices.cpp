/*
 * Groups the fake drivers into one module and gives tests a way to start it and to take devices
 * down again.
 */
#include "fake_devices.h"

#include "fake_adc.h"
#include "fake_gpio_controller.h"
#include "fake_pwm.h"

#include "nimbra/kernel_init.h"

namespace nimbra::test {

namespace {

// The null entry ends the list.
Driver* const FAKE_DRIVERS[] = {&fake_gpio_controller_driver, &fake_pwm_driver, &fake_adc_driver, nullptr};

} // namespace

Module fake_devices_module = {
    .name = "fake_devices",
    .start = nullptr,
    .stop = nullptr,
    .drivers = FAKE_DRIVERS,
    .symbols = nullptr,
    .internal = nullptr,
};

bool use_fake_and_kernel_drivers() {
    // The fake module is started only if the kernel module started.
    return module_ensure_started(&root_module) == ERROR_NONE &&
           module_ensure_started(&fake_devices_module) == ERROR_NONE;
}

void bring_down(Device* device) {
    if (!device_is_constructed(device)) return;
    if (device_is_added(device)) {
        // A device must be stopped before it is removed, and removed before it is destructed. The
        // results are ignored, as this runs from destructors.
        device_stop(device);
        device_remove(device);
    }
    device_destruct(device);
}

} // namespace nimbra::test
