// Cameras: the type object and the forwarding functions. Every operation but
// open finds the driver through the device in the handle's first field and
// passes the handle itself on.
#include "nimbra/device_types/camera.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

const DeviceType CAMERA_TYPE = {"camera"};

error_t camera_open(Device* device, CameraHandle** camera) {
    return device_api<CameraApi>(device)->open(device, camera);
}

error_t camera_close(CameraHandle* camera) {
    return device_api<CameraApi>(camera->device)->close(camera);
}

error_t camera_get_frame(CameraHandle* camera, const uint8_t** data, size_t* length, int32_t format, size_t* stride,
                         TickType_t timeout) {
    return device_api<CameraApi>(camera->device)->get_frame(camera, data, length, format, stride, timeout);
}

error_t camera_release_frame(CameraHandle* camera) {
    return device_api<CameraApi>(camera->device)->release_frame(camera);
}

uint32_t camera_get_width(CameraHandle* camera) {
    return device_api<CameraApi>(camera->device)->get_width(camera);
}

uint32_t camera_get_height(CameraHandle* camera) {
    return device_api<CameraApi>(camera->device)->get_height(camera);
}

error_t camera_set_rotation(CameraHandle* camera, int32_t rotation) {
    return device_api<CameraApi>(camera->device)->set_rotation(camera, rotation);
}

error_t camera_capture_jpeg(CameraHandle* camera, uint8_t* buffer, size_t* length, bool flash) {
    return device_api<CameraApi>(camera->device)->capture_jpeg(camera, buffer, length, flash);
}

} // extern "C"
