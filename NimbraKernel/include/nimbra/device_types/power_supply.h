/*
 * Power supplies: battery properties, charge control and power-off. The
 * public functions forward to the table of the driver bound to the device.
 */
#ifndef NIMBRA_DEVICE_TYPES_POWER_SUPPLY_H
#define NIMBRA_DEVICE_TYPES_POWER_SUPPLY_H

#include "nimbra/device.h"
#include "nimbra/error.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const DeviceType POWER_SUPPLY_TYPE;

/* Property ids; drivers may answer further driver-defined ids. */
typedef int32_t PowerSupplyProperty;
enum {
    /* Battery voltage in millivolts. */
    POWER_SUPPLY_PROPERTY_VOLTAGE = 2,
    /* State of charge in percent, 0 to 100. */
    POWER_SUPPLY_PROPERTY_CAPACITY = 3
};

typedef struct PowerSupplyApi {
    bool (*supports_property)(Device* device, PowerSupplyProperty property);
    error_t (*get_property)(Device* device, PowerSupplyProperty property, int32_t* value);
    bool (*supports_charge_control)(Device* device);
    bool (*is_allowed_to_charge)(Device* device);
    error_t (*set_allowed_to_charge)(Device* device, bool allowed);
    bool (*supports_quick_charge)(Device* device);
    bool (*is_quick_charge_enabled)(Device* device);
    error_t (*set_quick_charge_enabled)(Device* device, bool enabled);
    bool (*supports_power_off)(Device* device);
    error_t (*power_off)(Device* device);
} PowerSupplyApi;

bool power_supply_supports_property(Device* device, PowerSupplyProperty property);
error_t power_supply_get_property(Device* device, PowerSupplyProperty property, int32_t* value);
bool power_supply_supports_charge_control(Device* device);
bool power_supply_is_allowed_to_charge(Device* device);
error_t power_supply_set_allowed_to_charge(Device* device, bool allowed);
bool power_supply_supports_quick_charge(Device* device);
bool power_supply_is_quick_charge_enabled(Device* device);
error_t power_supply_set_quick_charge_enabled(Device* device, bool enabled);
bool power_supply_supports_power_off(Device* device);
error_t power_supply_power_off(Device* device);

#ifdef __cplusplus
}
#endif

#endif
