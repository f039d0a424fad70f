// The device-type records seen from C and from C++ are the same records.
#include "c_layouts.h"

#include "nimbra/device_types/adc_controller.h"
#include "nimbra/device_types/bluetooth.h"
#include "nimbra/device_types/display.h"
#include "nimbra/device_types/i2s_controller.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/device_types/uart_controller.h"
#include "nimbra/device_types/wifi.h"

#include <doctest/doctest.h>

#include <cstddef>
#include <string>

// Calls the C function once and checks its answers from this C++ unit, so both compilers must
// agree on record sizes, field offsets and the linked type objects.
TEST_CASE("records and type objects have one layout and one identity in C and C++") {
    const RecordLayouts c = c_record_layouts();

    // The literal pins the size itself; the comparison with sizeof alone would still pass if both
    // languages changed together.
    CHECK(c.bluetooth_event_size == 264);
    CHECK(c.bluetooth_event_size == sizeof(BluetoothEvent));
    CHECK(c.wifi_ap_record_size == sizeof(WifiApRecord));
    CHECK(c.wifi_ap_record_auth_mode_offset == offsetof(WifiApRecord, auth_mode));
    CHECK(c.wifi_event_size == 8);
    CHECK(c.wifi_radio_state_size == 4);
    CHECK(c.rgb_color_size == 3);
    CHECK(c.display_api_size == sizeof(DisplayApi));
    CHECK(c.display_api_reset_offset == offsetof(DisplayApi, reset));
    CHECK(c.adc_channel_size == sizeof(AdcChannel));
    CHECK(c.uart_config_size == sizeof(UartConfig));
    CHECK(c.i2s_config_size == sizeof(I2sConfig));
    // Wrapping one side in std::string compares the characters; two bare pointers would compare
    // addresses.
    CHECK(std::string(c.adc_type_name) == "adc-controller");
    // Equal addresses mean that C and C++ use one object, not a copy each.
    CHECK(c.wifi_type == &WIFI_TYPE);
}
