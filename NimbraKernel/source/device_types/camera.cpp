// Cameras: the type object and the forwarding functions. Every operation but
// open finds the driver through the device in the handle's first field and
// passes the handle itself on.
#include "nimbra/device_types/camera.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

const DeviceType CAMERA_TYPE = {"camera"};

error_t camera_open(Device* device, CameraHandle** camera) {
    return device_entry(device, &CameraApi::open, CAMERA_TYPE, __func__)(device, camera);
}

error_t camera_close(CameraHandle* camera) {
    return device_entry(camera->device, &CameraApi::close, CAMERA_TYPE, __func__)(camera);
}

error_t camera_get_frame(CameraHandle* camera, const uint8_t** data, size_t* length, int32_t format, size_t* stride,
                         TickType_t timeout) {
    const auto entry = device_entry(camera->device, &CameraApi::get_frame, CAMERA_TYPE, __func__);
    return entry(camera, data, length, format, stride, timeout);
}

error_t camera_release_frame(CameraHandle* camera) {
    return device_entry(camera->device, &CameraApi::release_frame, CAMERA_TYPE, __func__)(camera);
}

uint32_t camera_get_width(CameraHandle* camera) {
    return device_entry(camera->device, &CameraApi::get_width, CAMERA_TYPE, __func__)(camera);
}

uint32_t camera_get_height(CameraHandle* camera) {
    return device_entry(camera->device, &CameraApi::get_height, CAMERA_TYPE, __func__)(camera);
}

error_t camera_set_rotation(CameraHandle* camera, int32_t rotation) {
    return device_entry(camera->device, &CameraApi::set_rotation, CAMERA_TYPE, __func__)(camera, rotation);
}

error_t camera_capture_jpeg(CameraHandle* camera, uint8_t* buffer, size_t* length, bool flash) {
    return device_entry(camera->device, &CameraApi::capture_jpeg, CAMERA_TYPE, __func__)(camera, buffer, length, flash);
}

} // extern "C"
