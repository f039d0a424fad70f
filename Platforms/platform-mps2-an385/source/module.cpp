// The mps2-an385 platform's module: the module core adds its drivers on start
// and removes them on stop, through the drivers list.
#include "platform_mps2_an385_module.h"

#include "cmsdk_uart.h"
#include "mps2_fpgaio_gpio.h"

namespace {

Driver* const DRIVERS[] = {&cmsdk_uart_driver, &mps2_fpgaio_gpio_driver, nullptr};

} // namespace

extern "C" {

Module platform_mps2_an385_module = {
    .name = "platform-mps2-an385",
    .start = nullptr,
    .stop = nullptr,
    .drivers = DRIVERS,
    .symbols = nullptr,
    .internal = nullptr,
};

} // extern "C"
