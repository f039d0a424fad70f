// Every public forwarding function of every device type, against a table of
// recording entries: it must reach the slot the interface gives it, with the
// same arguments in the same order, and return the entry's result unchanged.
#include "recording_driver.h"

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
#include "nimbra/device_types/grove.h"
#include "nimbra/device_types/haptic.h"
#include "nimbra/device_types/i2c_controller.h"
#include "nimbra/device_types/i2s_controller.h"
#include "nimbra/device_types/keyboard.h"
#include "nimbra/device_types/lora.h"
#include "nimbra/device_types/pointer.h"
#include "nimbra/device_types/power_supply.h"
#include "nimbra/device_types/pwm.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/device_types/rtc.h"
#include "nimbra/device_types/spi_controller.h"
#include "nimbra/device_types/trackball.h"
#include "nimbra/device_types/uart_controller.h"
#include "nimbra/device_types/usb_host_hid.h"
#include "nimbra/device_types/usb_host_midi.h"
#include "nimbra/device_types/usb_host_msc.h"
#include "nimbra/device_types/wifi.h"

using devtest::check_forwarding;
using devtest::forwards;
using devtest::recording_api;
using devtest::TypedDevice;

// Checks the thin public functions of the device types, one interface table at a time. A case
// fills an interface struct with recording entries, wraps it in a device of the matching type, and
// gives check_forwarding the first argument to pass and a list pairing functions with slot
// numbers. A slot is the entry's position in the struct, so the lists also pin the table order
// that drivers and callers share, and each covers its table without gaps. One case reads the
// shared recorder directly, because its function takes a record instead of a device.
TEST_SUITE("device-type forwarding") {

TEST_CASE("ADC controller") {
    // The second template argument is the number of function entries. Slots count from 0 here, so
    // a table of 1 has only slot 0, and a table of 12 ends at slot 11.
    const auto api = recording_api<AdcControllerApi, 1>();
    // The device gets the table by address, so the table is declared first: locals are destroyed
    // in reverse order, and the table is still there when the device goes. The other cases keep
    // the same order.
    TypedDevice typed(&ADC_CONTROLLER_TYPE, &api);
    check_forwarding(&typed.device, {forwards("adc_controller_read_raw", 0, adc_controller_read_raw)});
}

// This function has no table entry of its own. It unpacks an AdcChannel and ends in the same slot
// 0 as adc_controller_read_raw, so one recorded call with four arguments is the whole effect to
// look for.
TEST_CASE("adc_channel_read_raw passes the record's controller and channel and the caller's pointer and timeout") {
    const auto api = recording_api<AdcControllerApi, 1>();
    TypedDevice typed(&ADC_CONTROLLER_TYPE, &api);
    // Channel 9 differs from the timeout and from zero, so a dropped or swapped argument cannot
    // pass unnoticed.
    const AdcChannel channel {&typed.device, 9};
    int32_t raw = 0;
    // The recorder is shared between cases, so it is reset just before the call; otherwise the
    // count of 1 below could include earlier calls. The status given here is what the recording
    // entry returns, and an error is used because a wrapper that ignored the result and reported
    // success would then be caught.
    devtest::recorder.reset(ERROR_TIMEOUT);

    CHECK(adc_channel_read_raw(&channel, &raw, 1234) == ERROR_TIMEOUT);

    CHECK(devtest::recorder.calls == 1);
    CHECK(devtest::recorder.slot == 0);
    // Pointers are compared as 64-bit words, so this proves that the caller's own address of raw
    // was passed on, not that of a local copy. The expected order is controller, channel, output
    // pointer, timeout.
    CHECK(devtest::recorder.args ==
          std::vector<uint64_t> {devtest::to_word(&typed.device), 9, devtest::to_word(&raw), 1234});
}

// Slot numbers depend on every entry before them. If an entry were inserted at 4,
// audio_codec_set_volume would move to 5, the last one from 11 to 12, and the count would become
// 13; the numbers here must then change together with the struct.
TEST_CASE("audio codec") {
    const auto api = recording_api<AudioCodecApi, 12>();
    TypedDevice typed(&AUDIO_CODEC_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("audio_codec_open", 0, audio_codec_open),
        forwards("audio_codec_close", 1, audio_codec_close),
        forwards("audio_codec_read", 2, audio_codec_read),
        forwards("audio_codec_write", 3, audio_codec_write),
        forwards("audio_codec_set_volume", 4, audio_codec_set_volume),
        forwards("audio_codec_get_volume", 5, audio_codec_get_volume),
        forwards("audio_codec_set_mute", 6, audio_codec_set_mute),
        forwards("audio_codec_get_mute", 7, audio_codec_get_mute),
        forwards("audio_codec_get_native_sample_rate", 8, audio_codec_get_native_sample_rate),
        forwards("audio_codec_get_native_channels", 9, audio_codec_get_native_channels),
        forwards("audio_codec_get_capabilities", 10, audio_codec_get_capabilities),
        forwards("audio_codec_get_input_gain_multiplier", 11, audio_codec_get_input_gain_multiplier),
    });
}

// One table of 13 entries serves two kinds of first argument, so it takes two lists: ten functions
// called with the device and three called with a stream handle.
TEST_CASE("audio stream: device operations take the device, stream operations the handle") {
    const auto api = recording_api<AudioStreamApi, 13>();
    TypedDevice typed(&AUDIO_STREAM_TYPE, &api);
    // The jump from slot 1 to slot 5 is intended. Slots 2 to 4 belong to the stream operations,
    // which are checked below with the handle.
    check_forwarding(&typed.device, {
        forwards("audio_stream_open_input", 0, audio_stream_open_input),
        forwards("audio_stream_open_output", 1, audio_stream_open_output),
        forwards("audio_stream_set_volume", 5, audio_stream_set_volume),
        forwards("audio_stream_get_volume", 6, audio_stream_get_volume),
        forwards("audio_stream_set_mute", 7, audio_stream_set_mute),
        forwards("audio_stream_get_mute", 8, audio_stream_get_mute),
        forwards("audio_stream_set_enabled", 9, audio_stream_set_enabled),
        forwards("audio_stream_get_enabled", 10, audio_stream_get_enabled),
        forwards("audio_stream_is_supported", 11, audio_stream_is_supported),
        forwards("audio_stream_set_change_callback", 12, audio_stream_set_change_callback),
    });
    // A driver's stream record with the handle as its first member.
    struct DriverStream {
        // The inner braces of the initialiser put the device pointer into the handle. A stream
        // function receives nothing but the handle, so that pointer is its only way to the device
        // and its table. Because the handle is the first member, its address is also the address
        // of the whole record, which lets a driver get back from the handle to its own data.
        AudioStreamHandle handle;
        // Gives the record something beyond the handle, as a driver's own record would have.
        int driver_state;
    } stream {{&typed.device}, 0};
    // The first argument expected in the recording is now the handle's address, so a wrapper that
    // passed on the device in its place would fail.
    check_forwarding(&stream.handle, {
        forwards("audio_stream_read", 2, audio_stream_read),
        forwards("audio_stream_write", 3, audio_stream_write),
        forwards("audio_stream_close", 4, audio_stream_close),
    });
}

// backlight_set_brightness_default has an entry of its own in slot 1. The wrapper does not work
// out a default and call slot 0; which brightness counts as the default is left to the driver.
TEST_CASE("backlight") {
    const auto api = recording_api<BacklightApi, 5>();
    TypedDevice typed(&BACKLIGHT_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("backlight_set_brightness", 0, backlight_set_brightness),
        forwards("backlight_set_brightness_default", 1, backlight_set_brightness_default),
        forwards("backlight_get_brightness", 2, backlight_get_brightness),
        forwards("backlight_get_min_brightness", 3, backlight_get_min_brightness),
        forwards("backlight_get_max_brightness", 4, backlight_get_max_brightness),
    });
}

// The split follows the life of a handle: opening needs only a device, while closing and all work
// on frames need the handle.
TEST_CASE("camera: open takes the device, every other operation the handle") {
    const auto api = recording_api<CameraApi, 8>();
    TypedDevice typed(&CAMERA_TYPE, &api);
    // Slot 0 is checked alone because it is the only one of the eight that takes the device; slots
    // 1 to 7 follow with the handle.
    check_forwarding(&typed.device, {forwards("camera_open", 0, camera_open)});
    struct DriverCamera {
        // Must be set to a device whose driver holds the table before the handle is used, since
        // the camera functions reach their entries through it.
        CameraHandle handle;
        int driver_state;
    } camera {{&typed.device}, 0};
    check_forwarding(&camera.handle, {
        forwards("camera_close", 1, camera_close),
        forwards("camera_get_frame", 2, camera_get_frame),
        forwards("camera_release_frame", 3, camera_release_frame),
        forwards("camera_get_width", 4, camera_get_width),
        forwards("camera_get_height", 5, camera_get_height),
        forwards("camera_set_rotation", 6, camera_set_rotation),
        forwards("camera_capture_jpeg", 7, camera_capture_jpeg),
    });
}

// The mask takes the place that slot 0 has in the other tables, so the first function is slot 1
// and the last is slot 21, not 20.
TEST_CASE("display: 21 entries after the capability mask, numbered from 1") {
    // The third template argument is the number of the first slot, and 0u fills the mask in front
    // of the entries. With no bit set in the mask, display_has_capability is still expected to
    // reach its entry in slot 21, so the answer comes from the driver's function and not from a
    // test of the mask in the wrapper.
    const auto api = recording_api<DisplayApi, 21, 1>(0u);
    TypedDevice typed(&DISPLAY_TYPE, &api);
    // Setting the mirror is one function in slot 4, but reading it back takes two, in slots 7 and
    // 8. The gap works the same way, with one setter in slot 9 and getters in 10 and 11.
    check_forwarding(&typed.device, {
        forwards("display_reset", 1, display_reset),
        forwards("display_init", 2, display_init),
        forwards("display_draw_bitmap", 3, display_draw_bitmap),
        forwards("display_mirror", 4, display_mirror),
        forwards("display_swap_xy", 5, display_swap_xy),
        forwards("display_get_swap_xy", 6, display_get_swap_xy),
        forwards("display_get_mirror_x", 7, display_get_mirror_x),
        forwards("display_get_mirror_y", 8, display_get_mirror_y),
        forwards("display_set_gap", 9, display_set_gap),
        forwards("display_get_gap_x", 10, display_get_gap_x),
        forwards("display_get_gap_y", 11, display_get_gap_y),
        forwards("display_invert_color", 12, display_invert_color),
        forwards("display_disp_on_off", 13, display_disp_on_off),
        forwards("display_disp_sleep", 14, display_disp_sleep),
        forwards("display_get_color_format", 15, display_get_color_format),
        forwards("display_get_resolution_x", 16, display_get_resolution_x),
        forwards("display_get_resolution_y", 17, display_get_resolution_y),
        forwards("display_get_frame_buffer", 18, display_get_frame_buffer),
        forwards("display_get_frame_buffer_count", 19, display_get_frame_buffer_count),
        forwards("display_get_backlight", 20, display_get_backlight),
        forwards("display_has_capability", 21, display_has_capability),
    });
}

// Three small interfaces share a case but nothing else. Each has its own table and device, and its
// slots start again from 0, so a slot number means something only together with its interface.
TEST_CASE("grove, haptic and keyboard") {
    const auto grove_api = recording_api<GroveApi, 2>();
    TypedDevice grove(&GROVE_TYPE, &grove_api);
    check_forwarding(&grove.device, {
        forwards("grove_set_mode", 0, grove_set_mode),
        forwards("grove_get_mode", 1, grove_get_mode),
    });

    // The entry count is 4 here and 2 for the tables on either side; it belongs to the interface
    // and must not be copied from a neighbour.
    const auto haptic_api = recording_api<HapticApi, 4>();
    TypedDevice haptic(&HAPTIC_TYPE, &haptic_api);
    check_forwarding(&haptic.device, {
        forwards("haptic_set_waveform", 0, haptic_set_waveform),
        forwards("haptic_select_library", 1, haptic_select_library),
        forwards("haptic_start_playback", 2, haptic_start_playback),
        forwards("haptic_stop_playback", 3, haptic_stop_playback),
    });

    // keyboard_get_backlight sits in slot 1 of the keyboard's own table and has no link with the
    // backlight interface's entries.
    const auto keyboard_api = recording_api<KeyboardApi, 2>();
    TypedDevice keyboard(&KEYBOARD_TYPE, &keyboard_api);
    check_forwarding(&keyboard.device, {
        forwards("keyboard_read_key", 0, keyboard_read_key),
        forwards("keyboard_get_backlight", 1, keyboard_get_backlight),
    });
}

// Slots 4 to 9 hold three set and get pairs: swap, mirror x, mirror y. Functions such as
// pointer_set_mirror_x and pointer_set_mirror_y are easy to cross when wrappers are copied, and
// the slot number, 6 against 8, is what tells them apart. Unlike the display, the pointer has a
// separate setter for each axis.
TEST_CASE("pointer") {
    const auto api = recording_api<PointerApi, 10>();
    TypedDevice typed(&POINTER_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("pointer_enter_sleep", 0, pointer_enter_sleep),
        forwards("pointer_exit_sleep", 1, pointer_exit_sleep),
        forwards("pointer_read_data", 2, pointer_read_data),
        forwards("pointer_get_touched_points", 3, pointer_get_touched_points),
        forwards("pointer_set_swap_xy", 4, pointer_set_swap_xy),
        forwards("pointer_get_swap_xy", 5, pointer_get_swap_xy),
        forwards("pointer_set_mirror_x", 6, pointer_set_mirror_x),
        forwards("pointer_get_mirror_x", 7, pointer_get_mirror_x),
        forwards("pointer_set_mirror_y", 8, pointer_set_mirror_y),
        forwards("pointer_get_mirror_y", 9, pointer_get_mirror_y),
    });
}

// The table is grouped by feature: properties in 0 and 1, charging in 2 to 4, quick charge in 5 to
// 7, power off in 8 and 9. In the last three groups the question whether the feature is supported
// comes first. It is a separate call: the setters are matched with their own slots and do not
// stand for the question as well.
TEST_CASE("power supply") {
    const auto api = recording_api<PowerSupplyApi, 10>();
    TypedDevice typed(&POWER_SUPPLY_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("power_supply_supports_property", 0, power_supply_supports_property),
        forwards("power_supply_get_property", 1, power_supply_get_property),
        forwards("power_supply_supports_charge_control", 2, power_supply_supports_charge_control),
        forwards("power_supply_is_allowed_to_charge", 3, power_supply_is_allowed_to_charge),
        forwards("power_supply_set_allowed_to_charge", 4, power_supply_set_allowed_to_charge),
        forwards("power_supply_supports_quick_charge", 5, power_supply_supports_quick_charge),
        forwards("power_supply_is_quick_charge_enabled", 6, power_supply_is_quick_charge_enabled),
        forwards("power_supply_set_quick_charge_enabled", 7, power_supply_set_quick_charge_enabled),
        forwards("power_supply_supports_power_off", 8, power_supply_supports_power_off),
        forwards("power_supply_power_off", 9, power_supply_power_off),
    });
}

// Opposite operations are neighbours, with enable in slot 6 and disable in slot 7. A table built
// with the two exchanged would do the reverse of what the caller asked, which is why the position
// is checked and not just that some entry was called.
TEST_CASE("PWM") {
    const auto api = recording_api<PwmApi, 9>();
    TypedDevice typed(&PWM_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("pwm_set_period", 0, pwm_set_period),
        forwards("pwm_get_period", 1, pwm_get_period),
        forwards("pwm_set_duty", 2, pwm_set_duty),
        forwards("pwm_get_duty", 3, pwm_get_duty),
        forwards("pwm_set_inverted", 4, pwm_set_inverted),
        forwards("pwm_is_inverted", 5, pwm_is_inverted),
        forwards("pwm_enable", 6, pwm_enable),
        forwards("pwm_disable", 7, pwm_disable),
        forwards("pwm_is_enabled", 8, pwm_is_enabled),
    });
}

// Each device is built with the type object that belongs to its table. The two must be changed
// together, because the interface struct is reached through an untyped driver and the compiler
// cannot match them for us.
TEST_CASE("RGB LED, RTC and trackball") {
    const auto led_api = recording_api<RgbLedApi, 4>();
    TypedDevice led(&RGB_LED_TYPE, &led_api);
    check_forwarding(&led.device, {
        forwards("rgb_led_set_color", 0, rgb_led_set_color),
        forwards("rgb_led_get_color", 1, rgb_led_get_color),
        forwards("rgb_led_enable", 2, rgb_led_enable),
        forwards("rgb_led_disable", 3, rgb_led_disable),
    });

    const auto rtc_api = recording_api<RtcApi, 2>();
    TypedDevice rtc(&RTC_TYPE, &rtc_api);
    check_forwarding(&rtc.device, {
        forwards("rtc_get_time", 0, rtc_get_time),
        forwards("rtc_set_time", 1, rtc_set_time),
    });

    // The movement and the button are read through separate entries, slots 0 and 1, so one call
    // does not give both.
    const auto trackball_api = recording_api<TrackballApi, 2>();
    TypedDevice trackball(&TRACKBALL_TYPE, &trackball_api);
    check_forwarding(&trackball.device, {
        forwards("trackball_read_delta", 0, trackball_read_delta),
        forwards("trackball_get_button_pressed", 1, trackball_get_button_pressed),
    });
}

// The three USB host interfaces are separate device types, so a driver for one of them fills only
// that table.
TEST_CASE("USB host HID, MIDI and mass storage") {
    const auto hid_api = recording_api<UsbHostHidApi, 3>();
    TypedDevice hid(&USB_HOST_HID_TYPE, &hid_api);
    check_forwarding(&hid.device, {
        forwards("usb_host_hid_is_connected", 0, usb_host_hid_is_connected),
        forwards("usb_host_hid_subscribe", 1, usb_host_hid_subscribe),
        forwards("usb_host_hid_unsubscribe", 2, usb_host_hid_unsubscribe),
    });

    // The public functions start with usb_midi_ although the type and table names say UsbHostMidi;
    // the mass storage function below is shortened in the same way. Search for both forms when
    // changing these interfaces.
    const auto midi_api = recording_api<UsbHostMidiApi, 2>();
    TypedDevice midi(&USB_HOST_MIDI_TYPE, &midi_api);
    check_forwarding(&midi.device, {
        forwards("usb_midi_set_callback", 0, usb_midi_set_callback),
        forwards("usb_midi_is_connected", 1, usb_midi_is_connected),
    });

    // Both results of a present entry: true, then false.
    const auto msc_api = recording_api<UsbHostMscApi, 1>();
    TypedDevice msc(&USB_HOST_MSC_TYPE, &msc_api);
    check_forwarding(&msc.device, {forwards("usb_msc_eject", 0, usb_msc_eject)});
}

// The state queries come first, in slots 0 to 3, then scanning in 4 and 5 and the station in 6 to
// 10. The callback pair and the firmware operations close the table in 11 to 13.
TEST_CASE("Wi-Fi") {
    const auto api = recording_api<WifiApi, 14>();
    TypedDevice typed(&WIFI_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("wifi_get_radio_state", 0, wifi_get_radio_state),
        forwards("wifi_get_station_state", 1, wifi_get_station_state),
        forwards("wifi_get_access_point_state", 2, wifi_get_access_point_state),
        forwards("wifi_is_scanning", 3, wifi_is_scanning),
        forwards("wifi_scan", 4, wifi_scan),
        forwards("wifi_get_scan_results", 5, wifi_get_scan_results),
        forwards("wifi_station_get_ipv4_address", 6, wifi_station_get_ipv4_address),
        forwards("wifi_station_get_target_ssid", 7, wifi_station_get_target_ssid),
        forwards("wifi_station_connect", 8, wifi_station_connect),
        forwards("wifi_station_disconnect", 9, wifi_station_disconnect),
        forwards("wifi_station_get_rssi", 10, wifi_station_get_rssi),
        forwards("wifi_add_event_callback", 11, wifi_add_event_callback),
        forwards("wifi_remove_event_callback", 12, wifi_remove_event_callback),
        forwards("wifi_get_firmware_ops", 13, wifi_get_firmware_ops),
    });
}

// With 16 entries this is the longest table here that starts at slot 0. Enabling the radio,
// starting a scan and activating the HID host are separate entries, so a wrapper changes one thing
// and leaves the order of the steps to its caller.
TEST_CASE("Bluetooth") {
    const auto api = recording_api<BluetoothApi, 16>();
    TypedDevice typed(&BLUETOOTH_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("bluetooth_get_radio_state", 0, bluetooth_get_radio_state),
        forwards("bluetooth_set_radio_enabled", 1, bluetooth_set_radio_enabled),
        forwards("bluetooth_scan_start", 2, bluetooth_scan_start),
        forwards("bluetooth_scan_stop", 3, bluetooth_scan_stop),
        forwards("bluetooth_is_scanning", 4, bluetooth_is_scanning),
        forwards("bluetooth_pair", 5, bluetooth_pair),
        forwards("bluetooth_unpair", 6, bluetooth_unpair),
        forwards("bluetooth_get_paired_peers", 7, bluetooth_get_paired_peers),
        forwards("bluetooth_connect", 8, bluetooth_connect),
        forwards("bluetooth_disconnect", 9, bluetooth_disconnect),
        forwards("bluetooth_add_event_callback", 10, bluetooth_add_event_callback),
        forwards("bluetooth_remove_event_callback", 11, bluetooth_remove_event_callback),
        forwards("bluetooth_set_device_name", 12, bluetooth_set_device_name),
        forwards("bluetooth_get_device_name", 13, bluetooth_get_device_name),
        forwards("bluetooth_set_hid_host_active", 14, bluetooth_set_hid_host_active),
        forwards("bluetooth_fire_event", 15, bluetooth_fire_event),
    });
}

// The profiles are device types of their own, not part of the Bluetooth table above. All three
// begin with start in slot 0 and stop in slot 1 and end with the connection query, in slot 7, 3
// and 4. A wrapper that used another profile's struct could therefore look right for the first two
// slots and go wrong only later.
TEST_CASE("Bluetooth profiles: HID device, MIDI and serial") {
    const auto hid_api = recording_api<BluetoothHidDeviceApi, 8>();
    TypedDevice hid(&BLUETOOTH_HID_DEVICE_TYPE, &hid_api);
    check_forwarding(&hid.device, {
        forwards("bluetooth_hid_device_start", 0, bluetooth_hid_device_start),
        forwards("bluetooth_hid_device_stop", 1, bluetooth_hid_device_stop),
        forwards("bluetooth_hid_device_send_key", 2, bluetooth_hid_device_send_key),
        forwards("bluetooth_hid_device_send_keyboard", 3, bluetooth_hid_device_send_keyboard),
        forwards("bluetooth_hid_device_send_consumer", 4, bluetooth_hid_device_send_consumer),
        forwards("bluetooth_hid_device_send_mouse", 5, bluetooth_hid_device_send_mouse),
        forwards("bluetooth_hid_device_send_gamepad", 6, bluetooth_hid_device_send_gamepad),
        forwards("bluetooth_hid_device_is_connected", 7, bluetooth_hid_device_is_connected),
    });

    const auto midi_api = recording_api<BluetoothMidiApi, 4>();
    TypedDevice midi(&BLUETOOTH_MIDI_TYPE, &midi_api);
    check_forwarding(&midi.device, {
        forwards("bluetooth_midi_start", 0, bluetooth_midi_start),
        forwards("bluetooth_midi_stop", 1, bluetooth_midi_stop),
        forwards("bluetooth_midi_send", 2, bluetooth_midi_send),
        forwards("bluetooth_midi_is_connected", 3, bluetooth_midi_is_connected),
    });

    // Write comes before read, in slots 2 and 3, the reverse of the audio codec, where read is 2
    // and write is 3.
    const auto serial_api = recording_api<BluetoothSerialApi, 5>();
    TypedDevice serial(&BLUETOOTH_SERIAL_TYPE, &serial_api);
    check_forwarding(&serial.device, {
        forwards("bluetooth_serial_start", 0, bluetooth_serial_start),
        forwards("bluetooth_serial_stop", 1, bluetooth_serial_stop),
        forwards("bluetooth_serial_write", 2, bluetooth_serial_write),
        forwards("bluetooth_serial_read", 3, bluetooth_serial_read),
        forwards("bluetooth_serial_is_connected", 4, bluetooth_serial_is_connected),
    });
}

// The last six slots are add and remove pairs for three kinds of callback: received data in 9 and
// 10, state in 11 and 12, transmission in 13 and 14. An add that landed one pair too far would
// register the function with the wrong kind of event.
TEST_CASE("LoRa") {
    const auto api = recording_api<LoraApi, 15>();
    TypedDevice typed(&LORA_TYPE, &api);
    check_forwarding(&typed.device, {
        forwards("lora_get_radio_state", 0, lora_get_radio_state),
        forwards("lora_set_enabled", 1, lora_set_enabled),
        forwards("lora_set_modulation", 2, lora_set_modulation),
        forwards("lora_get_modulation", 3, lora_get_modulation),
        forwards("lora_can_transmit", 4, lora_can_transmit),
        forwards("lora_can_receive", 5, lora_can_receive),
        forwards("lora_set_parameter", 6, lora_set_parameter),
        forwards("lora_get_parameter", 7, lora_get_parameter),
        forwards("lora_transmit", 8, lora_transmit),
        forwards("lora_add_rx_callback", 9, lora_add_rx_callback),
        forwards("lora_remove_rx_callback", 10, lora_remove_rx_callback),
        forwards("lora_add_state_callback", 11, lora_add_state_callback),
        forwards("lora_remove_state_callback", 12, lora_remove_state_callback),
        forwards("lora_add_tx_callback", 13, lora_add_tx_callback),
        forwards("lora_remove_tx_callback", 14, lora_remove_tx_callback),
    });
}

// Only functions with a table entry of their own belong here. The I2C helpers built from several
// transfers have no slot and are tested against a fake bus in i2c_composite_test.cpp.
TEST_CASE("bus controllers: the basic operations") {
    // All six entries are filled in, so the probe in slot 5 is simply forwarded. That entry may
    // also be null, in which case the function falls back to a write; the composite tests cover
    // that path.
    const auto i2c_api = recording_api<I2cControllerApi, 6>();
    TypedDevice i2c(&I2C_CONTROLLER_TYPE, &i2c_api);
    check_forwarding(&i2c.device, {
        forwards("i2c_controller_read", 0, i2c_controller_read),
        forwards("i2c_controller_write", 1, i2c_controller_write),
        forwards("i2c_controller_write_read", 2, i2c_controller_write_read),
        forwards("i2c_controller_read_register", 3, i2c_controller_read_register),
        forwards("i2c_controller_write_register", 4, i2c_controller_write_register),
        forwards("i2c_controller_has_device_at_address", 5, i2c_controller_has_device_at_address),
    });

    const auto i2s_api = recording_api<I2sControllerApi, 8>();
    TypedDevice i2s(&I2S_CONTROLLER_TYPE, &i2s_api);
    check_forwarding(&i2s.device, {
        forwards("i2s_controller_read", 0, i2s_controller_read),
        forwards("i2s_controller_write", 1, i2s_controller_write),
        forwards("i2s_controller_set_config", 2, i2s_controller_set_config),
        forwards("i2s_controller_get_config", 3, i2s_controller_get_config),
        forwards("i2s_controller_reset", 4, i2s_controller_reset),
        forwards("i2s_controller_set_rx_tdm_config", 5, i2s_controller_set_rx_tdm_config),
        forwards("i2s_controller_set_rx_pdm_config", 6, i2s_controller_set_rx_pdm_config),
        forwards("i2s_controller_disable_direction", 7, i2s_controller_disable_direction),
    });

    // Each function is checked by itself against a recording entry, so lock and unlock need not be
    // paired here as they must be around real bus use.
    const auto spi_api = recording_api<SpiControllerApi, 3>();
    TypedDevice spi(&SPI_CONTROLLER_TYPE, &spi_api);
    check_forwarding(&spi.device, {
        forwards("spi_controller_lock", 0, spi_controller_lock),
        forwards("spi_controller_try_lock", 1, spi_controller_try_lock),
        forwards("spi_controller_unlock", 2, spi_controller_unlock),
    });

    // The order changes inside this table: single bytes go read then write, in slots 0 and 1, but
    // blocks go write then read, in 2 and 3. Copying the first pattern to the second would cross
    // the two.
    const auto uart_api = recording_api<UartControllerApi, 11>();
    TypedDevice uart(&UART_CONTROLLER_TYPE, &uart_api);
    check_forwarding(&uart.device, {
        forwards("uart_controller_read_byte", 0, uart_controller_read_byte),
        forwards("uart_controller_write_byte", 1, uart_controller_write_byte),
        forwards("uart_controller_write_bytes", 2, uart_controller_write_bytes),
        forwards("uart_controller_read_bytes", 3, uart_controller_read_bytes),
        forwards("uart_controller_get_available", 4, uart_controller_get_available),
        forwards("uart_controller_set_config", 5, uart_controller_set_config),
        forwards("uart_controller_get_config", 6, uart_controller_get_config),
        forwards("uart_controller_open", 7, uart_controller_open),
        forwards("uart_controller_close", 8, uart_controller_close),
        forwards("uart_controller_is_open", 9, uart_controller_is_open),
        forwards("uart_controller_flush_input", 10, uart_controller_flush_input),
    });
}

} // TEST_SUITE
