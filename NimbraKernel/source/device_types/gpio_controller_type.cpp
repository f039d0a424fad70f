// The GPIO controller's device type object.
#include "nimbra/device_types/gpio_controller.h"

extern "C" {

const DeviceType GPIO_CONTROLLER_TYPE = {"gpio-controller"};

} // extern "C"
