// The simulated controllers through the kernel's own interfaces (GPIO
// descriptors, the PWM and ADC functions) and through their probes.
#include "fake_devices.h"
#include "platform_posix_sim_module.h"
#include "sim_adc.h"
#include "sim_gpio_controller.h"
#include "sim_pwm.h"

#include "nimbra/device_types/adc_controller.h"
#include "nimbra/device_types/pwm.h"
#include "nimbra/drivers/gpio_controller.h"

#include <doctest/doctest.h>

#include <initializer_list>

using nimbra::test::DeviceWith;

namespace {

// An empty configuration record for devices that need no settings. It is the default argument, so
// `SimDevice gpio("gpio")` works without naming a type.
struct NoConfig {};

// A simulated device of the given compatible string, brought down at the end of the scope.
template <typename Config = NoConfig>
struct SimDevice : DeviceWith<Config> {
    explicit SimDevice(const char* name, const Config& config = {}) : DeviceWith<Config>(name, config) {
        // The drivers are in the registry only while the module is started, and one test case
        // stops it. Each device therefore asks for the module itself and does not depend on the
        // order of the tests.
        REQUIRE(module_ensure_started(&platform_posix_sim_module) == ERROR_NONE);
    }
    // A device without a configuration record, as the drivers allow.
    void drop_config() { this->device.config = nullptr; }
};

// The initial values are the opposite of a fresh pin's (low, no flags), so a probe that reports
// success without writing its result shows up in the checks.
struct Pins {
    bool level = true;
    uint16_t flags = 0xffff;
};

// A refused probe ends the test case through REQUIRE, so callers can use the returned values
// directly. The controller must be started and the pin below SIM_GPIO_PIN_COUNT.
Pins probe(Device* controller, uint8_t pin) {
    Pins pins;
    REQUIRE(sim_gpio_get_level(controller, pin, &pins.level) == ERROR_NONE);
    REQUIRE(sim_gpio_get_flags(controller, pin, &pins.flags) == ERROR_NONE);
    return pins;
}

} // namespace

TEST_CASE("the simulated GPIO controller keeps 32 pins in memory, all low and without flags at start") {
    SimDevice gpio("gpio");
    // This has to come before start, so that the driver already finds a null configuration when it
    // starts.
    gpio.drop_config();
    REQUIRE(gpio.start("posix,sim-gpio") == ERROR_NONE);
    uint32_t count = 0;
    CHECK(gpio_controller_get_pin_count(&gpio.device, &count) == ERROR_NONE);
    CHECK(count == SIM_GPIO_PIN_COUNT);
    for (uint8_t pin : {0, 17, 31}) {
        const Pins pins = probe(&gpio.device, pin);
        CHECK_FALSE(pins.level);
        CHECK(pins.flags == 0);
    }
    // Pin 31 is the last of 32. The acquire of pin 32 below is one past the end and answers with
    // null, not with an error code.
    GpioDescriptor* last = gpio_descriptor_acquire(&gpio.device, 31, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    REQUIRE(last != nullptr);
    uint32_t native = 0;
    CHECK(gpio_descriptor_get_native_pin_number(last, &native) == ERROR_NONE);
    CHECK(native == 31);
    CHECK(gpio_descriptor_acquire(&gpio.device, 32, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO) == nullptr);
    // The pin goes back before the scope ends, because a controller with an acquired pin refuses
    // to stop.
    CHECK(gpio_descriptor_release(last) == ERROR_NONE);
}

TEST_CASE("an output pin shows the level driven on it; an input pin the level applied from outside") {
    SimDevice gpio("gpio");
    REQUIRE(gpio.start("posix,sim-gpio") == ERROR_NONE);
    // The extra bit 0x100 shows that the controller keeps the flags whole and not just the
    // direction.
    GpioDescriptor* output = gpio_descriptor_acquire(&gpio.device, 3, GPIO_FLAG_OUTPUT | 0x100, GPIO_OWNER_GPIO);
    GpioDescriptor* input = gpio_descriptor_acquire(&gpio.device, 4, GPIO_FLAG_INPUT, GPIO_OWNER_HOG);
    REQUIRE(output != nullptr);
    REQUIRE(input != nullptr);
    CHECK(probe(&gpio.device, 3).flags == (GPIO_FLAG_OUTPUT | 0x100));

    CHECK(gpio_descriptor_set_level(output, true) == ERROR_NONE);
    CHECK(probe(&gpio.device, 3).level);
    // An outside level is refused on an output pin, and the probe after it shows that the driven
    // level stands. The input pin below has the reverse rule: it takes the outside level and
    // refuses to be driven.
    CHECK(sim_gpio_set_input_level(&gpio.device, 3, false) == ERROR_INVALID_STATE);
    CHECK(probe(&gpio.device, 3).level);

    CHECK(gpio_descriptor_set_level(input, true) == ERROR_INVALID_STATE);
    CHECK(sim_gpio_set_input_level(&gpio.device, 4, true) == ERROR_NONE);
    bool high = false;
    CHECK(gpio_descriptor_get_level(input, &high) == ERROR_NONE);
    CHECK(high);
    bool has_input = false;
    CHECK(gpio_descriptor_has_flags(input, GPIO_FLAG_INPUT, &has_input) == ERROR_NONE);
    CHECK(has_input);

    // A pin turned from input to output keeps its level until driven.
    CHECK(gpio_descriptor_set_flags(input, GPIO_FLAG_OUTPUT) == ERROR_NONE);
    // The level is still the high one applied from outside while the pin was an input; changing
    // the flags did not reset it.
    CHECK(probe(&gpio.device, 4).level);
    CHECK(gpio_descriptor_set_level(input, false) == ERROR_NONE);
    CHECK_FALSE(probe(&gpio.device, 4).level);

    CHECK(gpio_descriptor_release(output) == ERROR_NONE);
    CHECK(gpio_descriptor_release(input) == ERROR_NONE);
}

TEST_CASE("the GPIO probes refuse a controller that is not started and arguments out of range") {
    SimDevice gpio("gpio");
    bool high = false;
    uint16_t flags = 0;
    // The probes are tried in each state in turn: not constructed, constructed but not started,
    // then started. The range checks come last, when the state can no longer be the reason for a
    // refusal.
    CHECK(sim_gpio_get_level(&gpio.device, 0, &high) == ERROR_INVALID_STATE);
    REQUIRE(device_construct_add(&gpio.device, "posix,sim-gpio") == ERROR_NONE);
    CHECK(sim_gpio_get_level(&gpio.device, 0, &high) == ERROR_INVALID_STATE);
    CHECK(sim_gpio_set_input_level(&gpio.device, 0, true) == ERROR_INVALID_STATE);
    REQUIRE(device_start(&gpio.device) == ERROR_NONE);
    CHECK(sim_gpio_get_level(&gpio.device, SIM_GPIO_PIN_COUNT, &high) == ERROR_INVALID_ARGUMENT);
    CHECK(sim_gpio_get_level(&gpio.device, 0, nullptr) == ERROR_INVALID_ARGUMENT);
    CHECK(sim_gpio_get_flags(&gpio.device, SIM_GPIO_PIN_COUNT, &flags) == ERROR_INVALID_ARGUMENT);
    CHECK(sim_gpio_set_input_level(&gpio.device, SIM_GPIO_PIN_COUNT, true) == ERROR_INVALID_ARGUMENT);

    // Another driver's device is not mistaken for a simulated controller.
    SimDevice pwm("pwm");
    REQUIRE(pwm.start("posix,sim-pwm") == ERROR_NONE);
    // The PWM device is started, so it is its driver and not its state that makes the probe refuse
    // it.
    CHECK(sim_gpio_get_level(&pwm.device, 0, &high) == ERROR_INVALID_STATE);
}

TEST_CASE("a simulated GPIO controller cannot stop while a pin is acquired") {
    SimDevice gpio("gpio");
    REQUIRE(gpio.start("posix,sim-gpio") == ERROR_NONE);
    GpioDescriptor* pin = gpio_descriptor_acquire(&gpio.device, 0, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    REQUIRE(pin != nullptr);
    // The refused stop must change nothing: the device stays ready, and the same call succeeds
    // once the pin is released.
    CHECK(device_stop(&gpio.device) == ERROR_RESOURCE_BUSY);
    CHECK(device_is_ready(&gpio.device));
    CHECK(gpio_descriptor_release(pin) == ERROR_NONE);
    CHECK(device_stop(&gpio.device) == ERROR_NONE);
    // A second start begins from fresh pins.
    REQUIRE(device_start(&gpio.device) == ERROR_NONE);
    // Pin 0 was an output before the stop, so flags of 0 show that nothing was carried over.
    CHECK(probe(&gpio.device, 0).flags == 0);
}

TEST_CASE("the simulated PWM keeps period, duty, polarity and enable") {
    SimDevice<SimPwmConfig> pwm("pwm", {.period = 255});
    REQUIRE(pwm.start("posix,sim-pwm") == ERROR_NONE);
    uint32_t value = 0;
    // Starts as true so that the first CHECK_FALSE passes only if the call wrote its result.
    bool flag = true;
    CHECK(pwm_get_period(&pwm.device, &value) == ERROR_NONE);
    CHECK(value == 255);
    CHECK(pwm_is_enabled(&pwm.device, &flag) == ERROR_NONE);
    CHECK_FALSE(flag);

    CHECK(pwm_set_duty(&pwm.device, 255) == ERROR_NONE);
    // The duty may equal the period but not exceed it: with a period of 255, 255 is accepted and
    // 256 refused, and the stored duty remains 255.
    CHECK(pwm_set_duty(&pwm.device, 256) == ERROR_INVALID_ARGUMENT);
    CHECK(pwm_get_duty(&pwm.device, &value) == ERROR_NONE);
    CHECK(value == 255);
    CHECK(pwm_set_period(&pwm.device, 0) == ERROR_INVALID_ARGUMENT);
    // Shortening the period pulls a longer duty down with it: the duty of 255 reads as 100
    // afterwards.
    CHECK(pwm_set_period(&pwm.device, 100) == ERROR_NONE);
    CHECK(pwm_get_duty(&pwm.device, &value) == ERROR_NONE);
    CHECK(value == 100);

    CHECK(pwm_set_inverted(&pwm.device, true) == ERROR_NONE);
    CHECK(pwm_is_inverted(&pwm.device, &flag) == ERROR_NONE);
    CHECK(flag);
    CHECK(pwm_enable(&pwm.device) == ERROR_NONE);
    CHECK(pwm_is_enabled(&pwm.device, &flag) == ERROR_NONE);
    CHECK(flag);
    CHECK(pwm_disable(&pwm.device) == ERROR_NONE);
    CHECK(pwm_is_enabled(&pwm.device, &flag) == ERROR_NONE);
    CHECK_FALSE(flag);
}

TEST_CASE("a simulated PWM starts with the default period without a configuration and refuses a period of 0") {
    SimDevice<SimPwmConfig> plain("plain");
    // No record at all selects the default period, while a record that says 0, as in the second
    // device, is an error.
    plain.drop_config();
    REQUIRE(plain.start("posix,sim-pwm") == ERROR_NONE);
    uint32_t period = 0;
    CHECK(pwm_get_period(&plain.device, &period) == ERROR_NONE);
    CHECK(period == SIM_PWM_DEFAULT_PERIOD);

    SimDevice<SimPwmConfig> zero("zero", {.period = 0});
    // The device model reports a refused start as ERROR_RESOURCE and undoes it.
    CHECK(zero.start("posix,sim-pwm") == ERROR_RESOURCE);
    CHECK_FALSE(device_is_constructed(&zero.device));

    // Constructed but never started, so the refusals below come from the state alone.
    SimDevice<SimPwmConfig> stopped("stopped");
    REQUIRE(device_construct_add(&stopped.device, "posix,sim-pwm") == ERROR_NONE);
    CHECK(pwm_get_period(&stopped.device, &period) == ERROR_INVALID_STATE);
    CHECK(pwm_enable(&stopped.device) == ERROR_INVALID_STATE);
}

TEST_CASE("the simulated ADC reads what was configured and what was set since") {
    // The position in the list is the channel number: channel 1 reads 2482, channel 7 the highest
    // allowed value and the others 0.
    SimDevice<SimAdcConfig> adc("adc", {.raw = {0, 2482, 0, 0, 0, 0, 0, SIM_ADC_MAX_RAW}});
    REQUIRE(adc.start("posix,sim-adc") == ERROR_NONE);
    int32_t raw = -1;
    const AdcChannel battery {&adc.device, 1};
    CHECK(adc_channel_read_raw(&battery, &raw, portMAX_DELAY) == ERROR_NONE);
    CHECK(raw == 2482);
    // Reading through the controller and a channel number is the same as reading through an
    // AdcChannel, and a wait of 0 ticks is enough.
    CHECK(adc_controller_read_raw(&adc.device, 7, &raw, 0) == ERROR_NONE);
    CHECK(raw == SIM_ADC_MAX_RAW);

    CHECK(sim_adc_set_raw(&adc.device, 1, 100) == ERROR_NONE);
    CHECK(adc_channel_read_raw(&battery, &raw, 0) == ERROR_NONE);
    CHECK(raw == 100);

    // One past either end of the range is refused, as is the first channel number past the last.
    // The read at the end shows that channel 1 kept its 100 through all of it.
    CHECK(sim_adc_set_raw(&adc.device, 1, SIM_ADC_MAX_RAW + 1) == ERROR_INVALID_ARGUMENT);
    CHECK(sim_adc_set_raw(&adc.device, 1, -1) == ERROR_INVALID_ARGUMENT);
    CHECK(sim_adc_set_raw(&adc.device, SIM_ADC_CHANNEL_COUNT, 0) == ERROR_INVALID_ARGUMENT);
    CHECK(adc_controller_read_raw(&adc.device, SIM_ADC_CHANNEL_COUNT, &raw, 0) == ERROR_INVALID_ARGUMENT);
    CHECK(adc_controller_read_raw(&adc.device, 0, nullptr, 0) == ERROR_INVALID_ARGUMENT);
    CHECK(adc_channel_read_raw(&battery, &raw, 0) == ERROR_NONE);
    CHECK(raw == 100);
}

TEST_CASE("a simulated ADC refuses readings out of range at start and calls while not started") {
    // One reading out of range is enough to refuse the start: channel 1 has 4096, while channel 0
    // is valid.
    SimDevice<SimAdcConfig> bad("bad", {.raw = {0, 4096}});
    CHECK(bad.start("posix,sim-adc") == ERROR_RESOURCE);
    CHECK_FALSE(device_is_constructed(&bad.device));

    SimDevice<SimAdcConfig> plain("plain");
    plain.drop_config();
    CHECK(sim_adc_set_raw(&plain.device, 0, 1) == ERROR_INVALID_STATE);
    REQUIRE(device_construct_add(&plain.device, "posix,sim-adc") == ERROR_NONE);
    // Starts at -1, which is no valid reading, so the 0 at the end must come from the driver:
    // without a configuration, channel 0 reads 0.
    int32_t raw = -1;
    CHECK(adc_controller_read_raw(&plain.device, 0, &raw, 0) == ERROR_INVALID_STATE);
    CHECK(sim_adc_set_raw(&plain.device, 0, 1) == ERROR_INVALID_STATE);
    REQUIRE(device_start(&plain.device) == ERROR_NONE);
    CHECK(adc_controller_read_raw(&plain.device, 0, &raw, 0) == ERROR_NONE);
    CHECK(raw == 0);
}

TEST_CASE("stopping the module takes the three drivers out of the registry") {
    REQUIRE(module_ensure_started(&platform_posix_sim_module) == ERROR_NONE);
    for (const char* compatible : {"posix,sim-gpio", "posix,sim-pwm", "posix,sim-adc"}) {
        CHECK(driver_find_compatible(compatible) != nullptr);
    }
    CHECK(module_stop(&platform_posix_sim_module) == ERROR_NONE);
    for (const char* compatible : {"posix,sim-gpio", "posix,sim-pwm", "posix,sim-adc"}) {
        CHECK(driver_find_compatible(compatible) == nullptr);
    }
    // The registry is shared by the whole test program, so the drivers are put back for the test
    // cases that run later.
    CHECK(module_ensure_started(&platform_posix_sim_module) == ERROR_NONE);
    // The lookup gives the module's own driver object, not a copy of it.
    CHECK(driver_find_compatible("posix,sim-gpio") == &sim_gpio_driver);
}
