/* Every device-type header from a C unit: they must be plain C, and the
   records must have the same layout as in C++. */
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
#include "nimbra/device_types/wifi_auto_scan.h"

#include "c_layouts.h"

#include <stddef.h>

/* Collects the sizes and field offsets that a C compiler gives the device-type records, plus the
   name held by one type object and the address of another, and hands them back as plain data. The
   C++ test calls this function and checks each value from its own side, so a difference in padding
   or enum width between the two languages shows up as a failed check. */
RecordLayouts c_record_layouts(void) {
    /* The initialiser is positional, so its order must match the fields of RecordLayouts. The
       first eleven values are all size_t, and swapping two of them would still compile and report
       one record's size as another's. */
    RecordLayouts layouts = {
        sizeof(BluetoothEvent),
        sizeof(WifiApRecord),
        offsetof(WifiApRecord, auth_mode),
        sizeof(WifiEvent),
        sizeof(WifiRadioState),
        sizeof(RgbColor),
        sizeof(DisplayApi),
        offsetof(DisplayApi, reset),
        sizeof(AdcChannel),
        sizeof(UartConfig),
        sizeof(I2sConfig),
        ADC_CONTROLLER_TYPE.name,
        &WIFI_TYPE,
    };
    return layouts;
}
