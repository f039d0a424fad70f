// Battery-sense driver and the power-supply child it creates: the battery
// voltage from one ADC channel behind a divider, and a state of charge
// estimated from it.
#include "nimbra/drivers/battery_sense.h"

#include "nimbra/device.h"
#include "nimbra/device_types/power_supply.h"

#include <cstdint>
#include <limits>
#include <new>

#include "nimbra/check.h"

namespace {

// Turns a raw ADC reading into a battery voltage and a rough percentage, and offers both as a
// power supply. Starting the parent device creates, adds and starts a child device that uses the
// second driver; stopping the parent takes the child down again. A property read on the child
// finds the ADC channel and divider in the parent's config, samples and converts. Nothing is
// cached, so each supported read samples again. The child's driver must be constructed before the
// parent starts, since driver_bind refuses one without internal state.
const char* CHILD_NAME = "battery-sense-power-supply";

// A raw reading of this value stands for the full reference_mv. It is 64 bits wide to match the
// product it divides.
constexpr int64_t FULL_SCALE_READING = 4095;
// The two ends lie 1000 mV apart, which is why estimate_capacity_from_mv divides by 10; moving one
// end means changing that divisor too.
constexpr int32_t EMPTY_MV = 3200;
constexpr int32_t FULL_MV = 4200;

struct BatterySenseInternal {
    Device* child;
};

int32_t saturate_to_int32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// raw (int32) times reference (uint32) stays within int64, and so does the
// pin voltage; the ratio can push the product past it, so that step
// saturates. The result is limited to the int32 range rather than wrapped.
int32_t battery_mv_from_raw(int32_t raw, const BatterySenseConfig& config) {
    // Multiplied before dividing, or readings below full scale would become 0. Raw 2048 with a
    // 3300 mV reference gives 6758400 / 4095 = 1650 mV; a ratio of 2000 then makes it 3300 mV.
    const int64_t pin_mv = static_cast<int64_t>(raw) * static_cast<int64_t>(config.reference_mv) / FULL_SCALE_READING;
    int64_t scaled = 0;
    if (__builtin_mul_overflow(pin_mv, static_cast<int64_t>(config.ratio_per_mille), &scaled)) {
        return pin_mv < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    }
    return saturate_to_int32(scaled / 1000);
}

// The child needs its parent set and the parent's config alive, since the settings come from
// there. On an ADC error millivolts is left unwritten.
error_t read_battery_mv(Device* child, int32_t* millivolts) {
    const auto& config = *static_cast<const BatterySenseConfig*>(device_get_parent(child)->config);
    int32_t raw = 0;
    const error_t result = adc_channel_read_raw(&config.adc, &raw, portMAX_DELAY);
    if (result != ERROR_NONE) return result;
    *millivolts = battery_mv_from_raw(raw, config);
    return ERROR_NONE;
}

// A straight line of 10 mV per percent between empty and full.
int32_t estimate_capacity_from_mv(int32_t millivolts) {
    // The limits keep the result within 0 to 100. In between the division drops the remainder:
    // 3700 mV gives 50, 4199 mV gives 99.
    if (millivolts <= EMPTY_MV) return 0;
    if (millivolts >= FULL_MV) return 100;
    return (millivolts - EMPTY_MV) / 10;
}

bool supports_property(Device*, PowerSupplyProperty property) {
    return property == POWER_SUPPLY_PROPERTY_VOLTAGE || property == POWER_SUPPLY_PROPERTY_CAPACITY;
}

error_t get_property(Device* device, PowerSupplyProperty property, int32_t* value) {
    // Refusing first avoids a needless ADC read and lets the choice below treat whatever is not
    // voltage as capacity.
    if (!supports_property(device, property)) return ERROR_NOT_SUPPORTED;
    int32_t millivolts = 0;
    const error_t result = read_battery_mv(device, &millivolts);
    if (result != ERROR_NONE) return result;
    *value = property == POWER_SUPPLY_PROPERTY_VOLTAGE ? millivolts : estimate_capacity_from_mv(millivolts);
    return ERROR_NONE;
}

bool answers_false(Device*) {
    return false;
}

error_t set_flag_not_supported(Device*, bool) {
    return ERROR_NOT_SUPPORTED;
}

error_t power_off_not_supported(Device*) {
    return ERROR_NOT_SUPPORTED;
}

// Each entry is filled, because the power_supply functions call them without a null test.
const PowerSupplyApi BATTERY_SENSE_POWER_SUPPLY_API = {
    .supports_property = supports_property,
    .get_property = get_property,
    .supports_charge_control = answers_false,
    .is_allowed_to_charge = answers_false,
    .set_allowed_to_charge = set_flag_not_supported,
    .supports_quick_charge = answers_false,
    .is_quick_charge_enabled = answers_false,
    .set_quick_charge_enabled = set_flag_not_supported,
    .supports_power_off = answers_false,
    .power_off = power_off_not_supported,
};

// Writes out only on success. Each failure undoes the steps already done, in reverse, and frees
// the child.
error_t create_power_supply_child(Device* device, Device** out) {
    auto* child = new (std::nothrow) Device {};
    if (child == nullptr) return ERROR_OUT_OF_MEMORY;
    child->name = CHILD_NAME;

    error_t result = device_construct(child);
    if (result != ERROR_NONE) {
        delete child;
        return result;
    }
    // Parent and driver are set before the child starts, because read_battery_mv reaches its
    // settings through the parent.
    device_set_parent(child, device);
    device_set_driver(child, &battery_sense_power_supply_driver);
    result = device_add(child);
    if (result != ERROR_NONE) {
        device_destruct(child);
        delete child;
        return result;
    }
    result = device_start(child);
    if (result != ERROR_NONE) {
        device_remove(child);
        device_destruct(child);
        delete child;
        return result;
    }
    *out = child;
    return ERROR_NONE;
}

// While any caller holds a reference to the child (device_get, or a lookup
// that has not been given back) the child stays, started and listed, and the
// answer is ERROR_RESOURCE_BUSY. Otherwise it must go: any other failure here
// is a broken invariant.
error_t destroy_power_supply_child(Device* child) {
    // References are tested before the state: on the started child this
    // answers busy while referenced and changes nothing either way.
    if (device_destruct(child) == ERROR_RESOURCE_BUSY) return ERROR_RESOURCE_BUSY;
    check(device_stop(child) == ERROR_NONE);
    check(device_remove(child) == ERROR_NONE);
    const error_t destructed = device_destruct(child);
    if (destructed == ERROR_RESOURCE_BUSY) {
        // A reference was taken meanwhile (by a listener of the child's stop,
        // or another task): the child is put back as it was. The registry and
        // the parent's list of children have just shrunk, so adding it again
        // needs no memory.
        check(device_add(child) == ERROR_NONE);
        check(device_start(child) == ERROR_NONE);
        return ERROR_RESOURCE_BUSY;
    }
    check(destructed == ERROR_NONE);
    delete child;
    return ERROR_NONE;
}

error_t start_battery_sense(Device* device) {
    auto* internal = new (std::nothrow) BatterySenseInternal {nullptr};
    if (internal == nullptr) return ERROR_OUT_OF_MEMORY;
    const error_t result = create_power_supply_child(device, &internal->child);
    if (result != ERROR_NONE) {
        delete internal;
        return result;
    }
    // The child is already running here. That works because its reads use the parent's config, not
    // this driver data.
    device_set_driver_data(device, internal);
    return ERROR_NONE;
}

error_t stop_battery_sense(Device* device) {
    auto* internal = static_cast<BatterySenseInternal*>(device_get_driver_data(device));
    const error_t result = destroy_power_supply_child(internal->child);
    if (result != ERROR_NONE) return result;
    device_set_driver_data(device, nullptr);
    delete internal;
    return ERROR_NONE;
}

// The closing nullptr is needed: driver_is_compatible walks the list until it meets one.
const char* const BATTERY_SENSE_COMPATIBLE[] = {"battery-sense", nullptr};
const char* const POWER_SUPPLY_COMPATIBLE[] = {"battery-sense-power-supply", nullptr};

} // namespace

extern "C" {

// With a null owner the driver counts as permanent, so driver_remove and driver_destruct return
// ERROR_NOT_ALLOWED. It has no api of its own; the readings are offered by the child.
Driver battery_sense_driver = {
    .name = "battery-sense",
    .compatible = BATTERY_SENSE_COMPATIBLE,
    .start_device = start_battery_sense,
    .stop_device = stop_battery_sense,
    .api = nullptr,
    .device_type = nullptr,
    .owner = nullptr,
    .internal = nullptr,
};

// Without start and stop functions, driver_bind and driver_unbind only adjust the bind count. The
// child needs no setup, as it keeps no driver data.
Driver battery_sense_power_supply_driver = {
    .name = "battery-sense-power-supply",
    .compatible = POWER_SUPPLY_COMPATIBLE,
    .start_device = nullptr,
    .stop_device = nullptr,
    .api = &BATTERY_SENSE_POWER_SUPPLY_API,
    .device_type = &POWER_SUPPLY_TYPE,
    .owner = nullptr,
    .internal = nullptr,
};

} // extern "C"
