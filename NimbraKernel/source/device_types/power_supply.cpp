// Power supplies: the type object and the forwarding functions.
#include "nimbra/device_types/power_supply.h"

#include "device_types/device_api.h"

using nimbra::device_entry;

extern "C" {

// Public entry points for power supply devices, callable from C. Each function hands device_entry
// a pointer to one PowerSupplyApi member, this type object and its own name, then calls the
// function it gets back with the arguments unchanged. No state is kept between calls. The
// battery-sense child driver is one implementation: its Driver record points to this type object
// and to a filled PowerSupplyApi table.
const DeviceType POWER_SUPPLY_TYPE = {"power_supply"};

bool power_supply_supports_property(Device* device, PowerSupplyProperty property) {
    return device_entry(device, &PowerSupplyApi::supports_property, POWER_SUPPLY_TYPE, __func__)(device, property);
}

// The unit of *value depends on the property. In the battery-sense driver a reading of 3700 mV is
// returned as 3700 for the voltage and as (3700 - 3200) / 10 = 50 for the capacity; on an error
// *value stays unwritten.
error_t power_supply_get_property(Device* device, PowerSupplyProperty property, int32_t* value) {
    return device_entry(device, &PowerSupplyApi::get_property, POWER_SUPPLY_TYPE, __func__)(device, property, value);
}

bool power_supply_supports_charge_control(Device* device) {
    return device_entry(device, &PowerSupplyApi::supports_charge_control, POWER_SUPPLY_TYPE, __func__)(device);
}

bool power_supply_is_allowed_to_charge(Device* device) {
    return device_entry(device, &PowerSupplyApi::is_allowed_to_charge, POWER_SUPPLY_TYPE, __func__)(device);
}

// The battery-sense driver answers ERROR_NOT_SUPPORTED here, matching its false from
// supports_charge_control.
error_t power_supply_set_allowed_to_charge(Device* device, bool allowed) {
    return device_entry(device, &PowerSupplyApi::set_allowed_to_charge, POWER_SUPPLY_TYPE, __func__)(device, allowed);
}

bool power_supply_supports_quick_charge(Device* device) {
    return device_entry(device, &PowerSupplyApi::supports_quick_charge, POWER_SUPPLY_TYPE, __func__)(device);
}

bool power_supply_is_quick_charge_enabled(Device* device) {
    return device_entry(device, &PowerSupplyApi::is_quick_charge_enabled, POWER_SUPPLY_TYPE, __func__)(device);
}

error_t power_supply_set_quick_charge_enabled(Device* device, bool enabled) {
    const auto entry = device_entry(device, &PowerSupplyApi::set_quick_charge_enabled, POWER_SUPPLY_TYPE, __func__);
    return entry(device, enabled);
}

bool power_supply_supports_power_off(Device* device) {
    return device_entry(device, &PowerSupplyApi::supports_power_off, POWER_SUPPLY_TYPE, __func__)(device);
}

error_t power_supply_power_off(Device* device) {
    return device_entry(device, &PowerSupplyApi::power_off, POWER_SUPPLY_TYPE, __func__)(device);
}

} // extern "C"
