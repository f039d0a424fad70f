// A fake GPIO controller: pins are plain variables, each table entry can be
// made to fail, and calls are counted. Its state record is the device's
// `config` and the context of its descriptors.
#pragma once

#include "fake_devices.h"

#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_controller.h"

#include <vector>

namespace nimbra::test {

inline constexpr const char* FAKE_GPIO_CONTROLLER_COMPATIBLE = "fake-gpio-controller";

// Serves "fake-gpio-controller"; its table leaves the four optional entries null.
extern Driver fake_gpio_controller_driver;

struct FakePin {
    bool level = false;
    // The flags last applied through set_flags.
    uint16_t flags = 0;
};

struct FakeGpioState {
    uint32_t pin_count = 8;
    std::vector<FakePin> pins = std::vector<FakePin>(8);
    error_t set_level_result = ERROR_NONE;
    error_t get_level_result = ERROR_NONE;
    error_t set_flags_result = ERROR_NONE;
    error_t get_flags_result = ERROR_NONE;
    int set_level_calls = 0;
    int set_flags_calls = 0;
};

// A fake controller with `pin_count` pins; start() binds it to the fake driver.
struct FakeGpioController : DeviceWith<FakeGpioState> {
    explicit FakeGpioController(const char* name, uint32_t pin_count = 8);
    error_t start() { return DeviceWith::start(FAKE_GPIO_CONTROLLER_COMPATIBLE); }
    FakePin& pin(uint8_t index) { return config.pins.at(index); }
    // The controller, pin and flags of one of this controller's pins, as a GpioPinSpec.
    GpioPinSpec spec(uint8_t index, uint16_t flags = 0) { return {&device, index, flags}; }
};

} // namespace nimbra::test
