/* The drivers' and start-up headers from a C unit: they must be plain C. */
#include "nimbra/device_types/gpio_controller.h"
#include "nimbra/drivers/battery_sense.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_controller.h"
#include "nimbra/drivers/gpio_hog.h"
#include "nimbra/drivers/pwm_backlight.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/drivers/rgb_led_pwm.h"
#include "nimbra/kernel_init.h"
#include "nimbra/root.h"

#include <stddef.h>

/* The descriptor's controller comes first: the forwarding functions rely on it. */
_Static_assert(offsetof(GpioDescriptor, controller) == 0, "controller first");
_Static_assert(sizeof(GpioOwnerType) == 4 && sizeof(DtsDeviceStatus) == 4, "32-bit enumerations");

const DtsDevice c_board_end = {NULL, NULL, DTS_DEVICE_STATUS_OKAY};
