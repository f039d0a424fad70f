// Power supplies: the type object and the forwarding functions.
#include "nimbra/device_types/power_supply.h"

#include "device_types/device_api.h"

using nimbra::device_api;

extern "C" {

// Passes each power supply query or command to the PowerSupplyApi table of the device and returns
// the driver's answer as it is. The entries are called without a null test, so a driver fills in
// the whole table, even for features it lacks.
const DeviceType POWER_SUPPLY_TYPE = {"power_supply"};

bool power_supply_supports_property(Device* device, PowerSupplyProperty property) {
    return device_api<PowerSupplyApi>(device)->supports_property(device, property);
}

// The property is not tested with supports_property first, so the driver decides what an
// unsupported one does. The battery-sense driver returns ERROR_NOT_SUPPORTED and leaves value
// unwritten.
error_t power_supply_get_property(Device* device, PowerSupplyProperty property, int32_t* value) {
    return device_api<PowerSupplyApi>(device)->get_property(device, property, value);
}

bool power_supply_supports_charge_control(Device* device) {
    return device_api<PowerSupplyApi>(device)->supports_charge_control(device);
}

bool power_supply_is_allowed_to_charge(Device* device) {
    return device_api<PowerSupplyApi>(device)->is_allowed_to_charge(device);
}

error_t power_supply_set_allowed_to_charge(Device* device, bool allowed) {
    return device_api<PowerSupplyApi>(device)->set_allowed_to_charge(device, allowed);
}

bool power_supply_supports_quick_charge(Device* device) {
    return device_api<PowerSupplyApi>(device)->supports_quick_charge(device);
}

bool power_supply_is_quick_charge_enabled(Device* device) {
    return device_api<PowerSupplyApi>(device)->is_quick_charge_enabled(device);
}

error_t power_supply_set_quick_charge_enabled(Device* device, bool enabled) {
    return device_api<PowerSupplyApi>(device)->set_quick_charge_enabled(device, enabled);
}

bool power_supply_supports_power_off(Device* device) {
    return device_api<PowerSupplyApi>(device)->supports_power_off(device);
}

// A driver that cannot switch off still needs a function here; battery-sense supplies one that
// returns ERROR_NOT_SUPPORTED.
error_t power_supply_power_off(Device* device) {
    return device_api<PowerSupplyApi>(device)->power_off(device);
}

} // extern "C"
