// The GPIO hog's device type object.
#include "device_types/gpio_hog_type.h"

const DeviceType GPIO_HOG_TYPE = {"gpio_hog"};
