// The device type of the GPIO hog driver. Private to the kernel: the hog has
// no operations for anyone else to call.
#pragma once

#include "nimbra/device_type.h"

extern const DeviceType GPIO_HOG_TYPE;
