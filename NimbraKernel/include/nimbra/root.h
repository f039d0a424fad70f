/*
 * The root device: the device at the top of a board's tree. Its driver only
 * counts the binding; its configuration names the board's model.
 */
#ifndef NIMBRA_ROOT_H
#define NIMBRA_ROOT_H

#include "nimbra/device.h"
#include "nimbra/driver.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The `config` record of the root device. */
typedef struct RootConfig {
    /* The board's model name. */
    const char* model;
} RootConfig;

/* "root", compatible "root": no hooks, no type, permanent. Added when the kernel module starts. */
extern Driver root_driver;

/*
 * True when the root device's model equals `model` exactly (case-sensitive).
 * `device` must be the root device (its `config` a RootConfig) and `model`
 * a string.
 */
bool root_is_model(Device* device, const char* model);

#ifdef __cplusplus
}
#endif

#endif
