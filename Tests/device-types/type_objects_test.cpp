// The 32 device-type objects: their names, and their identity as records.
#include "nimbra/device_types/adc_controller.h"
#include "nimbra/device_types/audio_codec.h"
#include "nimbra/device_types/audio_stream.h"
#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/bluetooth.h"
#include "nimbra/device_types/bluetooth_hid_device.h"
#include "nimbra/device_types/bluetooth_midi.h"
#include "nimbra/device_types/bluetooth_serial.h"
#include "nimbra/device_types/camera.h"
#include "nimbra/device_types/display.h"
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/device_types/grove.h"
#include "nimbra/device_types/haptic.h"
#include "nimbra/device_types/i2c_controller.h"
#include "nimbra/device_types/i2s_controller.h"
#include "nimbra/device_types/i8080_controller.h"
#include "nimbra/device_types/keyboard.h"
#include "nimbra/device_types/lora.h"
#include "nimbra/device_types/pointer.h"
#include "nimbra/device_types/power_supply.h"
#include "nimbra/device_types/pwm.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/device_types/rtc.h"
#include "nimbra/device_types/sdcard.h"
#include "nimbra/device_types/spi_controller.h"
#include "nimbra/device_types/trackball.h"
#include "nimbra/device_types/uart_controller.h"
#include "nimbra/device_types/usb_host_hid.h"
#include "nimbra/device_types/usb_host_midi.h"
#include "nimbra/device_types/usb_host_msc.h"
#include "nimbra/device_types/wifi.h"

#include "device_types/gpio_hog_type.h"

#include <doctest/doctest.h>

#include <set>
#include <string>

TEST_CASE("the 32 type objects carry their exact names and are 32 distinct records") {
    // A type object paired with the name it has to carry, written out as a literal so that a
    // changed name fails here.
    struct Case {
        const DeviceType* type;
        const char* name;
    };
    // The names follow no single rule: most use hyphens, but gpio_hog, power_supply and rgb_led
    // use underscores. They therefore cannot be derived from the constants and must be copied
    // exactly.
    const Case cases[] = {
        {&ADC_CONTROLLER_TYPE, "adc-controller"},
        {&AUDIO_CODEC_TYPE, "audio-codec"},
        {&AUDIO_STREAM_TYPE, "audio-stream"},
        {&BACKLIGHT_TYPE, "backlight"},
        {&BLUETOOTH_TYPE, "bluetooth"},
        {&BLUETOOTH_HID_DEVICE_TYPE, "bluetooth-hid-device"},
        {&BLUETOOTH_MIDI_TYPE, "bluetooth-midi"},
        {&BLUETOOTH_SERIAL_TYPE, "bluetooth-serial"},
        {&CAMERA_TYPE, "camera"},
        {&DISPLAY_TYPE, "display"},
        {&GPIO_CONTROLLER_TYPE, "gpio-controller"},
        {&GPIO_HOG_TYPE, "gpio_hog"},
        {&GROVE_TYPE, "grove"},
        {&HAPTIC_TYPE, "haptic"},
        {&I2C_CONTROLLER_TYPE, "i2c-controller"},
        {&I2S_CONTROLLER_TYPE, "i2s-controller"},
        {&I8080_CONTROLLER_TYPE, "i8080-controller"},
        {&KEYBOARD_TYPE, "keyboard"},
        {&LORA_TYPE, "lora"},
        {&POINTER_TYPE, "pointer"},
        {&POWER_SUPPLY_TYPE, "power_supply"},
        {&PWM_TYPE, "pwm"},
        {&RGB_LED_TYPE, "rgb_led"},
        {&RTC_TYPE, "rtc"},
        {&SDCARD_TYPE, "sdcard"},
        {&SPI_CONTROLLER_TYPE, "spi-controller"},
        {&TRACKBALL_TYPE, "trackball"},
        {&UART_CONTROLLER_TYPE, "uart-controller"},
        {&USB_HOST_HID_TYPE, "usb-host-hid"},
        {&USB_HOST_MIDI_TYPE, "usb-host-midi"},
        {&USB_HOST_MSC_TYPE, "usb-host-msc"},
        {&WIFI_TYPE, "wifi"},
    };
    // Holds addresses, not names. Two constants that refer to the same object collapse into one
    // element, even if the name check passes for both.
    std::set<const DeviceType*> records;
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // REQUIRE ends the case here on a null name, because building a std::string from a null
        // pointer in the next check is undefined.
        REQUIRE(c.type->name != nullptr);
        // Converting one side makes this compare characters; two plain char pointers would compare
        // addresses.
        CHECK(std::string(c.type->name) == c.name);
        records.insert(c.type);
    }
    // One element per row. A new type needs a row above and a higher number here; a row entered
    // twice, or two types sharing an object, would leave 31.
    CHECK(records.size() == 32);
}
