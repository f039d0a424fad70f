/*
 * A device type names one kind of hardware function. A type is identified by
 * the address of its record, never by its name.
 */
#ifndef NIMBRA_DEVICE_TYPE_H
#define NIMBRA_DEVICE_TYPE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DeviceType {
    const char* name;
} DeviceType;

#ifdef __cplusplus
}
#endif

#endif
