/* An RGB LED that only logs its colour, and the application's module that brings its driver. */
#ifndef CONSOLE_LED_H
#define CONSOLE_LED_H

#include <nimbra/device_types/rgb_led.h>
#include <nimbra/module.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The `config` record of an "example,console-led" device. */
typedef struct ConsoleLedConfig {
    RgbColor color;
} ConsoleLedConfig;

/* "app": adds the "console_led" driver when it starts. */
extern Module app_module;

/* The colour the LED last showed. */
RgbColor console_led_shown(void);

#ifdef __cplusplus
}
#endif

#endif
