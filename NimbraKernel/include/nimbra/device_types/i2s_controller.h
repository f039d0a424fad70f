/*
 * I2S controllers: sample transfer and the bus configuration, with optional
 * TDM and PDM receive modes. Timeouts are in ticks, portMAX_DELAY waits
 * without limit. The public functions forward to the table of the driver
 * bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_I2S_CONTROLLER_H
#define NIMBRA_DEVICE_TYPES_I2S_CONTROLLER_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType I2S_CONTROLLER_TYPE;

/* Frame formats of I2sConfig: standard I2S (data one bit after the word select edge), MSB-aligned, PCM. */
enum {
    I2S_FORMAT_STANDARD = 0,
    I2S_FORMAT_MSB = 1,
    I2S_FORMAT_PCM = 2
};

/* Directions of i2s_controller_disable_direction; they may be ORed. */
enum {
    I2S_DIRECTION_RX = 0x1,
    I2S_DIRECTION_TX = 0x2
};

/* Standard mode, both directions. */
typedef struct I2sConfig {
    /* Hz. */
    uint32_t sample_rate;
    /* 8, 16, 24 or 32. */
    uint8_t bits_per_sample;
    /* 1 (mono) or 2 (stereo). */
    uint8_t channels;
    /* I2S_FORMAT_... */
    uint8_t format;
} I2sConfig;

/* Time-division multiplexed receive. */
typedef struct I2sTdmRxConfig {
    uint32_t sample_rate;
    uint8_t bits_per_sample;
    /* Bit n set: slot n is received. */
    uint32_t slot_mask;
} I2sTdmRxConfig;

/* Pulse-density modulated receive (digital microphones). */
typedef struct I2sPdmRxConfig {
    uint32_t sample_rate;
    uint8_t bits_per_sample;
    uint8_t channels;
} I2sPdmRxConfig;

typedef struct I2sControllerApi {
    error_t (*read)(Device* device, void* data, size_t size, size_t* bytes_read, TickType_t timeout);
    error_t (*write)(Device* device, const void* data, size_t size, size_t* bytes_written, TickType_t timeout);
    error_t (*set_config)(Device* device, const I2sConfig* config);
    error_t (*get_config)(Device* device, I2sConfig* config);
    error_t (*reset)(Device* device);
    /* Optional. */
    error_t (*set_rx_tdm_config)(Device* device, const I2sTdmRxConfig* config);
    /* Optional. */
    error_t (*set_rx_pdm_config)(Device* device, const I2sPdmRxConfig* config);
    /* Optional. */
    error_t (*disable_direction)(Device* device, uint8_t direction);
} I2sControllerApi;

/* Reads up to `size` bytes within `timeout` ticks; *bytes_read tells how many. */
error_t i2s_controller_read(Device* device, void* data, size_t size, size_t* bytes_read, TickType_t timeout);
/* Writes up to `size` bytes within `timeout` ticks; *bytes_written tells how many. */
error_t i2s_controller_write(Device* device, const void* data, size_t size, size_t* bytes_written,
                             TickType_t timeout);
error_t i2s_controller_set_config(Device* device, const I2sConfig* config);
error_t i2s_controller_get_config(Device* device, I2sConfig* config);
error_t i2s_controller_reset(Device* device);
/* ERROR_NOT_SUPPORTED when the driver has no entry. */
error_t i2s_controller_set_rx_tdm_config(Device* device, const I2sTdmRxConfig* config);
/* ERROR_NOT_SUPPORTED when the driver has no entry. */
error_t i2s_controller_set_rx_pdm_config(Device* device, const I2sPdmRxConfig* config);
/* Stops the I2S_DIRECTION_... given; a driver without the entry resets the controller instead. */
error_t i2s_controller_disable_direction(Device* device, uint8_t direction);

#ifdef __cplusplus
}
#endif

#endif
