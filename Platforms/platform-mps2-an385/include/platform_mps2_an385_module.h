/*
 * The mps2-an385 platform's module ("platform-mps2-an385"): its drivers list
 * brings the CMSDK UART and the FPGA I/O GPIO controller into the driver
 * registry when it starts and takes them out when it stops. It exports nothing.
 */
#ifndef PLATFORM_MPS2_AN385_MODULE_H
#define PLATFORM_MPS2_AN385_MODULE_H

#include "nimbra/module.h"

#ifdef __cplusplus
extern "C" {
#endif

extern Module platform_mps2_an385_module;

#ifdef __cplusplus
}
#endif

#endif
