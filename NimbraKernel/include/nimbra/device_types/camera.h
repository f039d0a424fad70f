/*
 * Cameras: a device opens a camera handle, and every other operation works on
 * the handle. The handle's first field is the device that produced it; the
 * rest of its layout is the driver's, so a driver embeds CameraHandle as the
 * first member of its own record. Frames returned by camera_get_frame belong
 * to the driver until camera_release_frame.
 */
#ifndef NIMBRA_DEVICE_TYPES_CAMERA_H
#define NIMBRA_DEVICE_TYPES_CAMERA_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <FreeRTOS.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType CAMERA_TYPE;

typedef struct CameraHandle {
    Device* device;
} CameraHandle;

typedef struct CameraApi {
    error_t (*open)(Device* device, CameraHandle** camera);
    error_t (*close)(CameraHandle* camera);
    error_t (*get_frame)(CameraHandle* camera, const uint8_t** data, size_t* length, int32_t format, size_t* stride,
                         TickType_t timeout);
    error_t (*release_frame)(CameraHandle* camera);
    uint32_t (*get_width)(CameraHandle* camera);
    uint32_t (*get_height)(CameraHandle* camera);
    error_t (*set_rotation)(CameraHandle* camera, int32_t rotation);
    error_t (*capture_jpeg)(CameraHandle* camera, uint8_t* buffer, size_t* length, bool flash);
} CameraApi;

/* Opens the camera and stores its handle in *camera. */
error_t camera_open(Device* device, CameraHandle** camera);
/* Closes the camera; the handle is invalid afterwards. */
error_t camera_close(CameraHandle* camera);
/*
 * Waits at most `timeout` ticks for a frame in the driver-defined pixel
 * `format`; stores its bytes, length and row stride (bytes). The frame stays
 * valid until camera_release_frame.
 */
error_t camera_get_frame(CameraHandle* camera, const uint8_t** data, size_t* length, int32_t format, size_t* stride,
                         TickType_t timeout);
error_t camera_release_frame(CameraHandle* camera);
/* Frame size in pixels. */
uint32_t camera_get_width(CameraHandle* camera);
uint32_t camera_get_height(CameraHandle* camera);
/* Rotation in degrees. */
error_t camera_set_rotation(CameraHandle* camera, int32_t rotation);
/*
 * Captures one JPEG image into `buffer`; *length is the buffer's size on
 * entry and the image's size on return. `flash` asks for the flash light.
 */
error_t camera_capture_jpeg(CameraHandle* camera, uint8_t* buffer, size_t* length, bool flash);

#ifdef __cplusplus
}
#endif

#endif
