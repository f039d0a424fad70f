// Pointers: the type object and the forwarding functions.
#include "nimbra/device_types/pointer.h"

#include "device_types/device_api.h"

using nimbra::device_api;
using nimbra::device_entry;

extern "C" {

// Each call fetches the device's PointerApi table and passes its arguments on unchanged, so
// results, output values and errors come from the driver. No state is kept here and no argument is
// checked. The two sleep entries may be null in a table; the others are called without a test, so
// a driver has to fill them in.
const DeviceType POINTER_TYPE = {"pointer"};

error_t pointer_enter_sleep(Device* device) {
    const PointerApi* api = device_api<PointerApi>(device, POINTER_TYPE, __func__);
    if (api->enter_sleep == nullptr) return ERROR_NOT_SUPPORTED;
    return api->enter_sleep(device);
}

error_t pointer_exit_sleep(Device* device) {
    const PointerApi* api = device_api<PointerApi>(device, POINTER_TYPE, __func__);
    if (api->exit_sleep == nullptr) return ERROR_NOT_SUPPORTED;
    return api->exit_sleep(device);
}

error_t pointer_read_data(Device* device, TickType_t timeout) {
    return device_entry(device, &PointerApi::read_data, POINTER_TYPE, __func__)(device, timeout);
}

error_t pointer_get_touched_points(Device* device, uint16_t* x, uint16_t* y, uint16_t* strength, uint8_t* point_count,
                                   uint8_t max_point_count) {
    const auto entry = device_entry(device, &PointerApi::get_touched_points, POINTER_TYPE, __func__);
    return entry(device, x, y, strength, point_count, max_point_count);
}

error_t pointer_set_swap_xy(Device* device, bool swap) {
    return device_entry(device, &PointerApi::set_swap_xy, POINTER_TYPE, __func__)(device, swap);
}

error_t pointer_get_swap_xy(Device* device, bool* swap) {
    return device_entry(device, &PointerApi::get_swap_xy, POINTER_TYPE, __func__)(device, swap);
}

error_t pointer_set_mirror_x(Device* device, bool mirror) {
    return device_entry(device, &PointerApi::set_mirror_x, POINTER_TYPE, __func__)(device, mirror);
}

error_t pointer_get_mirror_x(Device* device, bool* mirror) {
    return device_entry(device, &PointerApi::get_mirror_x, POINTER_TYPE, __func__)(device, mirror);
}

error_t pointer_set_mirror_y(Device* device, bool mirror) {
    return device_entry(device, &PointerApi::set_mirror_y, POINTER_TYPE, __func__)(device, mirror);
}

error_t pointer_get_mirror_y(Device* device, bool* mirror) {
    return device_entry(device, &PointerApi::get_mirror_y, POINTER_TYPE, __func__)(device, mirror);
}

} // extern "C"
