/* Sizes and offsets of the device-type records as a C unit sees them. */
#ifndef DEVICE_TYPES_TEST_C_LAYOUTS_H
#define DEVICE_TYPES_TEST_C_LAYOUTS_H

#include "nimbra/device_type.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Carries a C unit's measurements to a C++ caller as plain numbers and two pointers, returned by
   value from a function with C linkage so that both languages link to the same symbol. */
typedef struct RecordLayouts {
    size_t bluetooth_event_size;
    size_t wifi_ap_record_size;
    size_t wifi_ap_record_auth_mode_offset;
    size_t wifi_event_size;
    size_t wifi_radio_state_size;
    size_t rgb_color_size;
    size_t display_api_size;
    size_t display_api_reset_offset;
    size_t adc_channel_size;
    size_t uart_config_size;
    size_t i2s_config_size;
    const char* adc_type_name;
    /* Holds the address, not a copy, so that the caller can test identity. */
    const DeviceType* wifi_type;
} RecordLayouts;

RecordLayouts c_record_layouts(void);

#ifdef __cplusplus
}
#endif

#endif
