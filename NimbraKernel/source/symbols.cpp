// The kernel's export table: every kernel function and device-type object that
// code not linked against the kernel may resolve by name through root_module.
// Grouped by family; each name occurs once, so the order does not matter.
#include "nimbra/kernel_init.h"

#include "nimbra/concurrent/dispatcher.h"
#include "nimbra/concurrent/event_group.h"
#include "nimbra/concurrent/thread.h"
#include "nimbra/concurrent/timer.h"
#include "nimbra/device.h"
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
#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_controller.h"
#include "nimbra/error.h"
#include "nimbra/filesystem/file_mutex.h"
#include "nimbra/filesystem/file_system.h"
#include "nimbra/log.h"
#include "nimbra/memory.h"
#include "nimbra/module.h"
#include "nimbra/root.h"

// One entry: the exported name and the address of what carries that name.
#define KERNEL_SYMBOL(name) {#name, reinterpret_cast<const void*>(&name)}

// Each entry pairs a name's own spelling with its address, so KERNEL_SYMBOL(log_generic) yields
// {"log_generic", address of log_generic}; renaming a function therefore also changes the string
// that lookups must pass. For an object such as WIFI_TYPE the address is that of the object
// itself, not a value read from it. module_resolve_symbol walks a table like this with strcmp
// until it meets a null name, so the {nullptr, nullptr} entry must stay last: an entry placed
// after it would not be found, and without it a failed lookup would read past the array. The
// extern "C" also gives this const array external linkage, which a namespace-scope const otherwise
// lacks by default.
extern "C" const ModuleSymbol KERNEL_SYMBOLS[] = {
    // Devices
    KERNEL_SYMBOL(device_construct),
    KERNEL_SYMBOL(device_destruct),
    KERNEL_SYMBOL(device_add),
    KERNEL_SYMBOL(device_remove),
    KERNEL_SYMBOL(device_start),
    KERNEL_SYMBOL(device_stop),
    KERNEL_SYMBOL(device_construct_add),
    KERNEL_SYMBOL(device_construct_add_start),
    KERNEL_SYMBOL(device_set_parent),
    KERNEL_SYMBOL(device_get_parent),
    KERNEL_SYMBOL(device_set_driver),
    KERNEL_SYMBOL(device_get_driver),
    KERNEL_SYMBOL(device_set_driver_data),
    KERNEL_SYMBOL(device_get_driver_data),
    KERNEL_SYMBOL(device_is_added),
    KERNEL_SYMBOL(device_is_ready),
    KERNEL_SYMBOL(device_is_compatible),
    KERNEL_SYMBOL(device_lock),
    KERNEL_SYMBOL(device_try_lock),
    KERNEL_SYMBOL(device_unlock),
    KERNEL_SYMBOL(device_get_child_count),
    KERNEL_SYMBOL(device_get_type),
    KERNEL_SYMBOL(device_for_each),
    KERNEL_SYMBOL(device_for_each_child),
    KERNEL_SYMBOL(device_for_each_of_type),
    KERNEL_SYMBOL(device_exists_of_type),
    KERNEL_SYMBOL(device_get),
    KERNEL_SYMBOL(device_put),
    KERNEL_SYMBOL(device_get_by_name),
    KERNEL_SYMBOL(device_get_first_by_type),
    KERNEL_SYMBOL(device_get_first_active_by_type),
    KERNEL_SYMBOL(device_has_active_by_type),
    KERNEL_SYMBOL(device_get_first_by_compatible),
    KERNEL_SYMBOL(device_is_constructed),
    // Drivers
    KERNEL_SYMBOL(driver_construct),
    KERNEL_SYMBOL(driver_destruct),
    KERNEL_SYMBOL(driver_add),
    KERNEL_SYMBOL(driver_remove),
    KERNEL_SYMBOL(driver_construct_add),
    KERNEL_SYMBOL(driver_remove_destruct),
    KERNEL_SYMBOL(driver_bind),
    KERNEL_SYMBOL(driver_unbind),
    KERNEL_SYMBOL(driver_is_compatible),
    KERNEL_SYMBOL(driver_find_compatible),
    KERNEL_SYMBOL(driver_get_device_type),
    // Audio codec
    KERNEL_SYMBOL(audio_codec_open),
    KERNEL_SYMBOL(audio_codec_close),
    KERNEL_SYMBOL(audio_codec_read),
    KERNEL_SYMBOL(audio_codec_write),
    KERNEL_SYMBOL(audio_codec_set_volume),
    KERNEL_SYMBOL(audio_codec_get_volume),
    KERNEL_SYMBOL(audio_codec_set_mute),
    KERNEL_SYMBOL(audio_codec_get_mute),
    KERNEL_SYMBOL(audio_codec_get_native_sample_rate),
    KERNEL_SYMBOL(audio_codec_get_native_channels),
    KERNEL_SYMBOL(audio_codec_get_capabilities),
    KERNEL_SYMBOL(audio_codec_get_input_gain_multiplier),
    KERNEL_SYMBOL(AUDIO_CODEC_TYPE),
    // Audio stream
    KERNEL_SYMBOL(audio_stream_open_input),
    KERNEL_SYMBOL(audio_stream_open_output),
    KERNEL_SYMBOL(audio_stream_read),
    KERNEL_SYMBOL(audio_stream_write),
    KERNEL_SYMBOL(audio_stream_close),
    KERNEL_SYMBOL(audio_stream_set_volume),
    KERNEL_SYMBOL(audio_stream_get_volume),
    KERNEL_SYMBOL(audio_stream_set_mute),
    KERNEL_SYMBOL(audio_stream_get_mute),
    KERNEL_SYMBOL(audio_stream_set_enabled),
    KERNEL_SYMBOL(audio_stream_get_enabled),
    KERNEL_SYMBOL(audio_stream_is_supported),
    KERNEL_SYMBOL(audio_stream_set_change_callback),
    KERNEL_SYMBOL(AUDIO_STREAM_TYPE),
    // ADC controller
    KERNEL_SYMBOL(adc_controller_read_raw),
    KERNEL_SYMBOL(adc_channel_read_raw),
    KERNEL_SYMBOL(ADC_CONTROLLER_TYPE),
    // Backlight
    KERNEL_SYMBOL(backlight_set_brightness),
    KERNEL_SYMBOL(backlight_set_brightness_default),
    KERNEL_SYMBOL(backlight_get_brightness),
    KERNEL_SYMBOL(backlight_get_min_brightness),
    KERNEL_SYMBOL(backlight_get_max_brightness),
    KERNEL_SYMBOL(BACKLIGHT_TYPE),
    // Display
    KERNEL_SYMBOL(display_reset),
    KERNEL_SYMBOL(display_init),
    KERNEL_SYMBOL(display_draw_bitmap),
    KERNEL_SYMBOL(display_mirror),
    KERNEL_SYMBOL(display_swap_xy),
    KERNEL_SYMBOL(display_get_swap_xy),
    KERNEL_SYMBOL(display_get_mirror_x),
    KERNEL_SYMBOL(display_get_mirror_y),
    KERNEL_SYMBOL(display_set_gap),
    KERNEL_SYMBOL(display_invert_color),
    KERNEL_SYMBOL(display_disp_on_off),
    KERNEL_SYMBOL(display_disp_sleep),
    KERNEL_SYMBOL(display_get_color_format),
    KERNEL_SYMBOL(display_get_resolution_x),
    KERNEL_SYMBOL(display_get_resolution_y),
    KERNEL_SYMBOL(display_get_frame_buffer),
    KERNEL_SYMBOL(display_get_frame_buffer_count),
    KERNEL_SYMBOL(display_get_backlight),
    KERNEL_SYMBOL(DISPLAY_TYPE),
    // File mutexes
    KERNEL_SYMBOL(file_mutex_register),
    KERNEL_SYMBOL(file_mutex_get),
    KERNEL_SYMBOL(file_mutex_lock),
    KERNEL_SYMBOL(file_mutex_try_lock),
    KERNEL_SYMBOL(file_mutex_unlock),
    // File systems
    KERNEL_SYMBOL(file_system_mount),
    KERNEL_SYMBOL(file_system_unmount),
    KERNEL_SYMBOL(file_system_is_mounted),
    KERNEL_SYMBOL(file_system_get_path),
    // Memory
    KERNEL_SYMBOL(MEMORY_POLICY_DEFAULT),
    KERNEL_SYMBOL(memory_print_stats),
    KERNEL_SYMBOL(memory_alloc_with_policy),
    KERNEL_SYMBOL(memory_realloc_with_policy),
    KERNEL_SYMBOL(memory_calloc_with_policy),
    KERNEL_SYMBOL(memory_free),
    // GPIO
    KERNEL_SYMBOL(gpio_descriptor_acquire),
    KERNEL_SYMBOL(gpio_descriptor_release),
    KERNEL_SYMBOL(gpio_descriptor_set_level),
    KERNEL_SYMBOL(gpio_descriptor_get_level),
    KERNEL_SYMBOL(gpio_descriptor_set_flags),
    KERNEL_SYMBOL(gpio_descriptor_get_flags),
    KERNEL_SYMBOL(gpio_descriptor_get_native_pin_number),
    KERNEL_SYMBOL(gpio_descriptor_get_pin_number),
    KERNEL_SYMBOL(gpio_descriptor_get_owner_type),
    KERNEL_SYMBOL(gpio_descriptor_add_callback),
    KERNEL_SYMBOL(gpio_descriptor_remove_callback),
    KERNEL_SYMBOL(gpio_descriptor_enable_interrupt),
    KERNEL_SYMBOL(gpio_descriptor_disable_interrupt),
    KERNEL_SYMBOL(gpio_controller_get_pin_count),
    KERNEL_SYMBOL(gpio_controller_init_descriptors),
    KERNEL_SYMBOL(gpio_controller_deinit_descriptors),
    KERNEL_SYMBOL(gpio_controller_get_controller_context),
    KERNEL_SYMBOL(GPIO_CONTROLLER_TYPE),
    // Grove
    KERNEL_SYMBOL(grove_set_mode),
    KERNEL_SYMBOL(grove_get_mode),
    KERNEL_SYMBOL(GROVE_TYPE),
    // Haptic
    KERNEL_SYMBOL(haptic_set_waveform),
    KERNEL_SYMBOL(haptic_select_library),
    KERNEL_SYMBOL(haptic_start_playback),
    KERNEL_SYMBOL(haptic_stop_playback),
    KERNEL_SYMBOL(HAPTIC_TYPE),
    // I2C controller
    KERNEL_SYMBOL(i2c_controller_read),
    KERNEL_SYMBOL(i2c_controller_write),
    KERNEL_SYMBOL(i2c_controller_write_read),
    KERNEL_SYMBOL(i2c_controller_read_register),
    KERNEL_SYMBOL(i2c_controller_write_register),
    KERNEL_SYMBOL(i2c_controller_write_register_array),
    KERNEL_SYMBOL(i2c_controller_has_device_at_address),
    KERNEL_SYMBOL(i2c_controller_register8_set),
    KERNEL_SYMBOL(i2c_controller_register8_get),
    KERNEL_SYMBOL(i2c_controller_register8_set_bits),
    KERNEL_SYMBOL(i2c_controller_register8_reset_bits),
    KERNEL_SYMBOL(i2c_controller_register16le_get),
    KERNEL_SYMBOL(i2c_controller_register16le_set),
    KERNEL_SYMBOL(i2c_controller_register16be_get),
    KERNEL_SYMBOL(i2c_controller_register16be_set),
    KERNEL_SYMBOL(I2C_CONTROLLER_TYPE),
    // I2S controller
    KERNEL_SYMBOL(i2s_controller_read),
    KERNEL_SYMBOL(i2s_controller_write),
    KERNEL_SYMBOL(i2s_controller_set_config),
    KERNEL_SYMBOL(i2s_controller_get_config),
    KERNEL_SYMBOL(i2s_controller_reset),
    KERNEL_SYMBOL(i2s_controller_set_rx_tdm_config),
    KERNEL_SYMBOL(i2s_controller_set_rx_pdm_config),
    KERNEL_SYMBOL(i2s_controller_disable_direction),
    KERNEL_SYMBOL(I2S_CONTROLLER_TYPE),
    // I8080 controller
    KERNEL_SYMBOL(I8080_CONTROLLER_TYPE),
    // Keyboard
    KERNEL_SYMBOL(keyboard_read_key),
    KERNEL_SYMBOL(KEYBOARD_TYPE),
    // Pointer
    KERNEL_SYMBOL(pointer_enter_sleep),
    KERNEL_SYMBOL(pointer_exit_sleep),
    KERNEL_SYMBOL(pointer_read_data),
    KERNEL_SYMBOL(pointer_get_touched_points),
    KERNEL_SYMBOL(pointer_set_swap_xy),
    KERNEL_SYMBOL(pointer_get_swap_xy),
    KERNEL_SYMBOL(pointer_set_mirror_x),
    KERNEL_SYMBOL(pointer_get_mirror_x),
    KERNEL_SYMBOL(pointer_set_mirror_y),
    KERNEL_SYMBOL(pointer_get_mirror_y),
    KERNEL_SYMBOL(POINTER_TYPE),
    // Power supply
    KERNEL_SYMBOL(power_supply_supports_property),
    KERNEL_SYMBOL(power_supply_get_property),
    KERNEL_SYMBOL(power_supply_supports_charge_control),
    KERNEL_SYMBOL(power_supply_is_allowed_to_charge),
    KERNEL_SYMBOL(power_supply_set_allowed_to_charge),
    KERNEL_SYMBOL(power_supply_supports_quick_charge),
    KERNEL_SYMBOL(power_supply_is_quick_charge_enabled),
    KERNEL_SYMBOL(power_supply_set_quick_charge_enabled),
    KERNEL_SYMBOL(power_supply_supports_power_off),
    KERNEL_SYMBOL(power_supply_power_off),
    KERNEL_SYMBOL(POWER_SUPPLY_TYPE),
    // PWM
    KERNEL_SYMBOL(pwm_set_period),
    KERNEL_SYMBOL(pwm_get_period),
    KERNEL_SYMBOL(pwm_set_duty),
    KERNEL_SYMBOL(pwm_get_duty),
    KERNEL_SYMBOL(pwm_set_inverted),
    KERNEL_SYMBOL(pwm_is_inverted),
    KERNEL_SYMBOL(pwm_enable),
    KERNEL_SYMBOL(pwm_disable),
    KERNEL_SYMBOL(pwm_is_enabled),
    KERNEL_SYMBOL(PWM_TYPE),
    // RGB LED
    KERNEL_SYMBOL(rgb_led_set_color),
    KERNEL_SYMBOL(rgb_led_get_color),
    KERNEL_SYMBOL(rgb_led_enable),
    KERNEL_SYMBOL(rgb_led_disable),
    KERNEL_SYMBOL(RGB_LED_TYPE),
    // Root device
    KERNEL_SYMBOL(root_is_model),
    // RTC
    KERNEL_SYMBOL(rtc_get_time),
    KERNEL_SYMBOL(rtc_set_time),
    KERNEL_SYMBOL(RTC_TYPE),
    // SD card
    KERNEL_SYMBOL(SDCARD_TYPE),
    // SPI controller
    KERNEL_SYMBOL(spi_controller_lock),
    KERNEL_SYMBOL(spi_controller_try_lock),
    KERNEL_SYMBOL(spi_controller_unlock),
    KERNEL_SYMBOL(SPI_CONTROLLER_TYPE),
    // Trackball
    KERNEL_SYMBOL(trackball_read_delta),
    KERNEL_SYMBOL(trackball_get_button_pressed),
    KERNEL_SYMBOL(TRACKBALL_TYPE),
    // UART controller
    KERNEL_SYMBOL(uart_controller_open),
    KERNEL_SYMBOL(uart_controller_close),
    KERNEL_SYMBOL(uart_controller_is_open),
    KERNEL_SYMBOL(uart_controller_read_byte),
    KERNEL_SYMBOL(uart_controller_read_bytes),
    KERNEL_SYMBOL(uart_controller_read_until),
    KERNEL_SYMBOL(uart_controller_write_byte),
    KERNEL_SYMBOL(uart_controller_write_bytes),
    KERNEL_SYMBOL(uart_controller_set_config),
    KERNEL_SYMBOL(uart_controller_get_config),
    KERNEL_SYMBOL(uart_controller_get_available),
    KERNEL_SYMBOL(uart_controller_flush_input),
    KERNEL_SYMBOL(UART_CONTROLLER_TYPE),
    // Bluetooth
    KERNEL_SYMBOL(bluetooth_find_first_ready_device),
    KERNEL_SYMBOL(bluetooth_get_radio_state),
    KERNEL_SYMBOL(bluetooth_set_radio_enabled),
    KERNEL_SYMBOL(bluetooth_scan_start),
    KERNEL_SYMBOL(bluetooth_scan_stop),
    KERNEL_SYMBOL(bluetooth_is_scanning),
    KERNEL_SYMBOL(bluetooth_pair),
    KERNEL_SYMBOL(bluetooth_unpair),
    KERNEL_SYMBOL(bluetooth_get_paired_peers),
    KERNEL_SYMBOL(bluetooth_connect),
    KERNEL_SYMBOL(bluetooth_disconnect),
    KERNEL_SYMBOL(bluetooth_add_event_callback),
    KERNEL_SYMBOL(bluetooth_remove_event_callback),
    KERNEL_SYMBOL(bluetooth_set_device_name),
    KERNEL_SYMBOL(bluetooth_get_device_name),
    KERNEL_SYMBOL(bluetooth_set_hid_host_active),
    KERNEL_SYMBOL(bluetooth_fire_event),
    KERNEL_SYMBOL(BLUETOOTH_TYPE),
    // Bluetooth serial
    KERNEL_SYMBOL(bluetooth_serial_get_device),
    KERNEL_SYMBOL(bluetooth_serial_start),
    KERNEL_SYMBOL(bluetooth_serial_stop),
    KERNEL_SYMBOL(bluetooth_serial_write),
    KERNEL_SYMBOL(bluetooth_serial_read),
    KERNEL_SYMBOL(bluetooth_serial_is_connected),
    KERNEL_SYMBOL(BLUETOOTH_SERIAL_TYPE),
    // Bluetooth MIDI
    KERNEL_SYMBOL(bluetooth_midi_get_device),
    KERNEL_SYMBOL(bluetooth_midi_start),
    KERNEL_SYMBOL(bluetooth_midi_stop),
    KERNEL_SYMBOL(bluetooth_midi_send),
    KERNEL_SYMBOL(bluetooth_midi_is_connected),
    KERNEL_SYMBOL(BLUETOOTH_MIDI_TYPE),
    // Bluetooth HID device
    KERNEL_SYMBOL(bluetooth_hid_device_get_device),
    KERNEL_SYMBOL(bluetooth_hid_device_start),
    KERNEL_SYMBOL(bluetooth_hid_device_stop),
    KERNEL_SYMBOL(bluetooth_hid_device_send_key),
    KERNEL_SYMBOL(bluetooth_hid_device_send_keyboard),
    KERNEL_SYMBOL(bluetooth_hid_device_send_consumer),
    KERNEL_SYMBOL(bluetooth_hid_device_send_mouse),
    KERNEL_SYMBOL(bluetooth_hid_device_send_gamepad),
    KERNEL_SYMBOL(bluetooth_hid_device_is_connected),
    KERNEL_SYMBOL(BLUETOOTH_HID_DEVICE_TYPE),
    // Camera
    KERNEL_SYMBOL(camera_open),
    KERNEL_SYMBOL(camera_close),
    KERNEL_SYMBOL(camera_get_frame),
    KERNEL_SYMBOL(camera_release_frame),
    KERNEL_SYMBOL(camera_get_width),
    KERNEL_SYMBOL(camera_get_height),
    KERNEL_SYMBOL(camera_set_rotation),
    KERNEL_SYMBOL(camera_capture_jpeg),
    KERNEL_SYMBOL(CAMERA_TYPE),
    // Wi-Fi
    KERNEL_SYMBOL(wifi_find_first_registered_device),
    KERNEL_SYMBOL(wifi_get_radio_state),
    KERNEL_SYMBOL(wifi_get_station_state),
    KERNEL_SYMBOL(wifi_get_access_point_state),
    KERNEL_SYMBOL(wifi_is_scanning),
    KERNEL_SYMBOL(wifi_scan),
    KERNEL_SYMBOL(wifi_get_scan_results),
    KERNEL_SYMBOL(wifi_station_get_ipv4_address),
    KERNEL_SYMBOL(wifi_station_get_target_ssid),
    KERNEL_SYMBOL(wifi_station_connect),
    KERNEL_SYMBOL(wifi_station_disconnect),
    KERNEL_SYMBOL(wifi_station_get_rssi),
    KERNEL_SYMBOL(wifi_add_event_callback),
    KERNEL_SYMBOL(wifi_remove_event_callback),
    KERNEL_SYMBOL(wifi_get_firmware_ops),
    KERNEL_SYMBOL(WIFI_TYPE),
    KERNEL_SYMBOL(wifi_auto_scan_set_paused),
    // LoRa
    KERNEL_SYMBOL(lora_find_first_registered_device),
    KERNEL_SYMBOL(lora_get_radio_state),
    KERNEL_SYMBOL(lora_set_enabled),
    KERNEL_SYMBOL(lora_set_modulation),
    KERNEL_SYMBOL(lora_get_modulation),
    KERNEL_SYMBOL(lora_can_transmit),
    KERNEL_SYMBOL(lora_can_receive),
    KERNEL_SYMBOL(lora_set_parameter),
    KERNEL_SYMBOL(lora_get_parameter),
    KERNEL_SYMBOL(lora_transmit),
    KERNEL_SYMBOL(lora_add_rx_callback),
    KERNEL_SYMBOL(lora_remove_rx_callback),
    KERNEL_SYMBOL(lora_add_state_callback),
    KERNEL_SYMBOL(lora_remove_state_callback),
    KERNEL_SYMBOL(lora_add_tx_callback),
    KERNEL_SYMBOL(lora_remove_tx_callback),
    KERNEL_SYMBOL(LORA_TYPE),
    // USB host HID
    KERNEL_SYMBOL(usb_host_hid_is_connected),
    KERNEL_SYMBOL(usb_host_hid_subscribe),
    KERNEL_SYMBOL(usb_host_hid_unsubscribe),
    KERNEL_SYMBOL(USB_HOST_HID_TYPE),
    // USB host MIDI
    KERNEL_SYMBOL(usb_midi_set_callback),
    KERNEL_SYMBOL(usb_midi_is_connected),
    KERNEL_SYMBOL(USB_HOST_MIDI_TYPE),
    // USB host mass storage
    KERNEL_SYMBOL(usb_msc_eject),
    KERNEL_SYMBOL(USB_HOST_MSC_TYPE),
    // Dispatcher
    KERNEL_SYMBOL(dispatcher_alloc),
    KERNEL_SYMBOL(dispatcher_free),
    KERNEL_SYMBOL(dispatcher_dispatch_timed),
    KERNEL_SYMBOL(dispatcher_consume_timed),
    // Event group
    KERNEL_SYMBOL(event_group_set),
    KERNEL_SYMBOL(event_group_clear),
    KERNEL_SYMBOL(event_group_get),
    KERNEL_SYMBOL(event_group_wait),
    // Thread
    KERNEL_SYMBOL(thread_alloc),
    KERNEL_SYMBOL(thread_alloc_full),
    KERNEL_SYMBOL(thread_free),
    KERNEL_SYMBOL(thread_set_name),
    KERNEL_SYMBOL(thread_set_stack_size),
    KERNEL_SYMBOL(thread_set_affinity),
    KERNEL_SYMBOL(thread_set_main_function),
    KERNEL_SYMBOL(thread_set_priority),
    KERNEL_SYMBOL(thread_set_state_callback),
    KERNEL_SYMBOL(thread_get_state),
    KERNEL_SYMBOL(thread_start),
    KERNEL_SYMBOL(thread_join),
    KERNEL_SYMBOL(thread_get_task_handle),
    KERNEL_SYMBOL(thread_get_return_code),
    KERNEL_SYMBOL(thread_get_stack_space),
    KERNEL_SYMBOL(thread_get_current),
    // Timer
    KERNEL_SYMBOL(timer_alloc),
    KERNEL_SYMBOL(timer_free),
    KERNEL_SYMBOL(timer_start),
    KERNEL_SYMBOL(timer_stop),
    KERNEL_SYMBOL(timer_reset_with_interval),
    KERNEL_SYMBOL(timer_reset),
    KERNEL_SYMBOL(timer_is_running),
    KERNEL_SYMBOL(timer_get_expiry_time),
    KERNEL_SYMBOL(timer_set_pending_callback),
    KERNEL_SYMBOL(timer_set_callback_priority),
    // Status and log
    KERNEL_SYMBOL(error_to_string),
    KERNEL_SYMBOL(log_generic),
    // Modules
    KERNEL_SYMBOL(module_construct),
    KERNEL_SYMBOL(module_destruct),
    KERNEL_SYMBOL(module_add),
    KERNEL_SYMBOL(module_remove),
    KERNEL_SYMBOL(module_construct_add_start),
    KERNEL_SYMBOL(module_start),
    KERNEL_SYMBOL(module_stop),
    KERNEL_SYMBOL(module_is_started),
    KERNEL_SYMBOL(module_resolve_symbol),
    KERNEL_SYMBOL(module_resolve_symbol_global),
    {nullptr, nullptr},
};

#undef KERNEL_SYMBOL
