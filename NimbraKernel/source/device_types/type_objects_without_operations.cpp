// Device types that have no operations: their objects let devices and drivers
// be classified and found by type.
#include "nimbra/device_types/i8080_controller.h"
#include "nimbra/device_types/sdcard.h"

extern "C" {

const DeviceType I8080_CONTROLLER_TYPE = {"i8080-controller"};
const DeviceType SDCARD_TYPE = {"sdcard"};

} // extern "C"
