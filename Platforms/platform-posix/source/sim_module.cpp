// The module that brings the simulated controller drivers: the module core
// adds them on start and removes them on stop, through the drivers list.
#include "platform_posix_sim_module.h"

#include "sim_adc.h"
#include "sim_gpio_controller.h"
#include "sim_pwm.h"

namespace {

Driver* const SIM_DRIVERS[] = {&sim_gpio_driver, &sim_pwm_driver, &sim_adc_driver, nullptr};

} // namespace

extern "C" {

Module platform_posix_sim_module = {
    .name = "platform-posix-sim",
    .start = nullptr,
    .stop = nullptr,
    .drivers = SIM_DRIVERS,
    .symbols = nullptr,
    .internal = nullptr,
};

} // extern "C"
