// The simulated board's device records, their configurations and the list
// that kernel_init walks. Consumers name their parent controller, so the
// tree shows which controller each one uses.
#include "posix_sim_board.h"

#include "platform_posix_module.h"
#include "platform_posix_sim_module.h"
#include "sim_adc.h"
#include "sim_pwm.h"

#include "nimbra/drivers/battery_sense.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_hog.h"
#include "nimbra/drivers/pwm_backlight.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/drivers/rgb_led_pwm.h"
#include "nimbra/root.h"

namespace {

// Sets only name, configuration and parent; the other fields start out null. The record keeps the
// pointers it is given, so configurations and parents must last as long as the device, which is
// why they are all file-level objects here.
constexpr Device make_device(const char* name, const void* config, Device* parent) {
    return Device {nullptr, name, config, parent, nullptr, nullptr};
}

const RootConfig root_config {POSIX_SIM_BOARD_MODEL};
Device root = make_device("root", &root_config, nullptr);

Device gpio0 = make_device("gpio0", nullptr, &root);

// Shared by all four PWM devices, so changing the period here changes every one of them.
const SimPwmConfig pwm_config {SIM_PWM_DEFAULT_PERIOD};
Device pwm0 = make_device("pwm0", &pwm_config, &root);
Device pwm1 = make_device("pwm1", &pwm_config, &root);
Device pwm2 = make_device("pwm2", &pwm_config, &root);
Device pwm3 = make_device("pwm3", &pwm_config, &root);

// The reading is the first element, which matches battery channel 0. If the channel number
// changes, the reading has to move to the same position.
const SimAdcConfig adc_config {{POSIX_SIM_BOARD_BATTERY_RAW}};
Device adc0 = make_device("adc0", &adc_config, &root);

Device wifi0 = make_device("wifi0", nullptr, &root);

// The GPIO consumers name their controller twice: in the pin entry, which is what they drive, and
// as parent, which places them in the tree. Keep the two in step. Pins 0 to 4 are each given out
// once across the configurations below.
const GpioHogConfig power_hog_config {{&gpio0, 0, 0}, GPIO_HOG_MODE_OUTPUT_HIGH};
Device power_hog = make_device("power-hog", &power_hog_config, &gpio0);

const GpioBacklightConfig backlight_gpio_config {{&gpio0, 1, 0}, true};
Device backlight_gpio = make_device("backlight-gpio", &backlight_gpio_config, &gpio0);

const PwmBacklightConfig backlight_pwm_config {&pwm0, 0, 255, 200};
Device backlight_pwm = make_device("backlight-pwm", &backlight_pwm_config, &pwm0);

const RgbLedGpioConfig led_gpio_config {{&gpio0, 2, 0}, {&gpio0, 3, 0}, {&gpio0, 4, 0}, true, {0, 0, 255}};
Device led_gpio = make_device("led-gpio", &led_gpio_config, &gpio0);

// The channels are in the order red, green, blue, so swapping two pointers swaps colours.
const RgbLedPwmConfig led_pwm_config {&pwm1, &pwm2, &pwm3, true, {255, 128, 0}};
// Uses three controllers but can have only one parent, so it hangs from the root and not from one
// of the PWMs.
Device led_pwm = make_device("led-pwm", &led_pwm_config, &root);

// The reading from adc0 is scaled with the 3300 mV reference, and 2000 belongs to the halving
// divider. Together they turn the start reading into the 4000 mV given in the board's header.
const BatterySenseConfig battery_config {{&adc0, POSIX_SIM_BOARD_BATTERY_CHANNEL}, 3300, 2000};
Device battery = make_device("battery", &battery_config, &adc0);

} // namespace

extern "C" {

// A const object at namespace scope has internal linkage in C++ unless it was declared extern
// before. The declarations in the board's header make this array and the device list visible to
// other files, so that include must stay.
Module* const posix_sim_board_modules[] = {&platform_posix_module, &platform_posix_sim_module, nullptr};

// A new device needs both a record above and an entry here, placed after its parent's entry:
// battery, for example, must follow adc0. The last entry's null device is what ends a walk over
// the list, as in print_device_tree, so additions go before it.
const DtsDevice posix_sim_board_devices[] = {
    {&root, "root", DTS_DEVICE_STATUS_OKAY},
    {&gpio0, "posix,sim-gpio", DTS_DEVICE_STATUS_OKAY},
    {&pwm0, "posix,sim-pwm", DTS_DEVICE_STATUS_OKAY},
    {&pwm1, "posix,sim-pwm", DTS_DEVICE_STATUS_OKAY},
    {&pwm2, "posix,sim-pwm", DTS_DEVICE_STATUS_OKAY},
    {&pwm3, "posix,sim-pwm", DTS_DEVICE_STATUS_OKAY},
    {&adc0, "posix,sim-adc", DTS_DEVICE_STATUS_OKAY},
    {&wifi0, "posix,mock-wifi", DTS_DEVICE_STATUS_OKAY},
    {&power_hog, "gpio-hog", DTS_DEVICE_STATUS_OKAY},
    {&backlight_gpio, "gpio-backlight", DTS_DEVICE_STATUS_OKAY},
    {&backlight_pwm, "pwm-backlight", DTS_DEVICE_STATUS_OKAY},
    {&led_gpio, "rgb-led-gpio", DTS_DEVICE_STATUS_OKAY},
    {&led_pwm, "rgb-led-pwm", DTS_DEVICE_STATUS_OKAY},
    {&battery, "battery-sense", DTS_DEVICE_STATUS_OKAY},
    {nullptr, nullptr, DTS_DEVICE_STATUS_OKAY},
};

} // extern "C"
