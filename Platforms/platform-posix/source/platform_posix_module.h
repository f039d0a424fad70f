/*
 * The POSIX platform's module ("platform-posix"). Starting it constructs and
 * adds the mock Wi-Fi driver; stopping it removes and destructs the driver
 * again. Either step failing ends the process through the fatal check, so
 * stop the platform's devices before the module. The module exports nothing.
 */
#ifndef PLATFORM_POSIX_MODULE_H
#define PLATFORM_POSIX_MODULE_H

#include "nimbra/module.h"

#ifdef __cplusplus
extern "C" {
#endif

extern Module platform_posix_module;

#ifdef __cplusplus
}
#endif

#endif
