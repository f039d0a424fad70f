// Radio device types: the find-first functions over stopped and started
// devices, the Bluetooth event record handed over whole, and the auto-scan
// pause hook.
#include "nimbra/device_types/bluetooth.h"
#include "nimbra/device_types/bluetooth_hid_device.h"
#include "nimbra/device_types/bluetooth_midi.h"
#include "nimbra/device_types/bluetooth_serial.h"
#include "nimbra/device_types/lora.h"
#include "nimbra/device_types/wifi.h"
#include "nimbra/device_types/wifi_auto_scan.h"
#include "nimbra/module.h"

#include "child_process.h"

#include <doctest/doctest.h>

#include <cstring>
#include <vector>

namespace {

// One empty module owns every driver built by TypeDriver. Static storage keeps the owner pointer
// valid longer than any of them.
Module owner_module {};

// A constructed driver of one type, with no table: find-first never calls it.
class TypeDriver {
public:
    // Name, type and owner are filled in before driver_construct sees the driver; the api pointer
    // stays null.
    explicit TypeDriver(const DeviceType* type) {
        driver.name = "radio";
        driver.device_type = type;
        driver.owner = &owner_module;
        REQUIRE(driver_construct(&driver) == ERROR_NONE);
    }
    // Devices keep a pointer to this driver, so declare it before them in a test: locals are
    // destroyed in reverse order, and the driver then goes last.
    ~TypeDriver() { CHECK(driver_destruct(&driver) == ERROR_NONE); }
    // A copy would destruct the driver a second time and sit at an address no device points to.
    TypeDriver(const TypeDriver&) = delete;
    TypeDriver& operator=(const TypeDriver&) = delete;

    Driver driver {};
};

// A device added to the registry with `driver`, started when asked; taken
// down again on destruction.
class RegisteredDevice {
public:
    // The driver is set before the device is added and started. Without the start the device stays
    // in the registry as a stopped one, which is what tells the two kinds of find-first apart.
    RegisteredDevice(const char* name, Driver* driver, bool started) {
        device.name = name;
        REQUIRE(device_construct(&device) == ERROR_NONE);
        device_set_driver(&device, driver);
        REQUIRE(device_add(&device) == ERROR_NONE);
        if (started) REQUIRE(device_start(&device) == ERROR_NONE);
    }
    // Undoes the constructor in reverse order. The stop also runs for a device that was never
    // started or was stopped by the test, and is expected to answer ERROR_NONE then too.
    ~RegisteredDevice() {
        CHECK(device_stop(&device) == ERROR_NONE);
        CHECK(device_remove(&device) == ERROR_NONE);
        CHECK(device_destruct(&device) == ERROR_NONE);
    }
    RegisteredDevice(const RegisteredDevice&) = delete;
    RegisteredDevice& operator=(const RegisteredDevice&) = delete;

    Device device {};
};

// One find-first function, the type it looks for, and whether it passes over stopped devices. The
// last field picks the expected result in the cases below.
struct FindFirstCase {
    const char* name;
    const DeviceType* type;
    Device* (*find)();
    bool started_only;
};

const FindFirstCase FIND_FIRST_CASES[] = {
    {"wifi_find_first_registered_device", &WIFI_TYPE, wifi_find_first_registered_device, false},
    {"lora_find_first_registered_device", &LORA_TYPE, lora_find_first_registered_device, false},
    {"bluetooth_find_first_ready_device", &BLUETOOTH_TYPE, bluetooth_find_first_ready_device, true},
    {"bluetooth_hid_device_get_device", &BLUETOOTH_HID_DEVICE_TYPE, bluetooth_hid_device_get_device, true},
    {"bluetooth_midi_get_device", &BLUETOOTH_MIDI_TYPE, bluetooth_midi_get_device, true},
    {"bluetooth_serial_get_device", &BLUETOOTH_SERIAL_TYPE, bluetooth_serial_get_device, true},
};

} // namespace

TEST_SUITE("radio types") {

TEST_CASE("find-first with no device of the type finds nothing, also past devices of other types") {
    TypeDriver other(&BLUETOOTH_SERIAL_TYPE);
    for (const FindFirstCase& c : FIND_FIRST_CASES) {
        INFO(c.name);
        CHECK(c.find() == nullptr);
        // For this type the device below would be a match, so only the empty registry is checked.
        if (c.type == &BLUETOOTH_SERIAL_TYPE) continue;
        // Started, so that only its type can rule it out for the ready variants. It leaves the
        // registry at the end of each round, which lets the next round begin with an empty one.
        RegisteredDevice foreign("foreign", &other.driver, true);
        CHECK(c.find() == nullptr);
    }
}

TEST_CASE("find-first over a stopped device followed by a started one") {
    for (const FindFirstCase& c : FIND_FIRST_CASES) {
        INFO(c.name);
        TypeDriver driver(c.type);
        // Added first, so it comes first in registry order; swapping these two lines would make
        // both kinds of function return the same device.
        RegisteredDevice stopped("stopped", &driver.driver, false);
        RegisteredDevice started("started", &driver.driver, true);

        // Registered variants take the first in registry order; ready variants skip the stopped one.
        CHECK(c.find() == (c.started_only ? &started.device : &stopped.device));
        // No reference is taken: the found device can be destructed right away (by the destructors).
    }
}

TEST_CASE("find-first with only stopped devices: registered variants find the first, ready variants nothing") {
    for (const FindFirstCase& c : FIND_FIRST_CASES) {
        INFO(c.name);
        TypeDriver driver(c.type);
        RegisteredDevice first("first", &driver.driver, false);
        RegisteredDevice second("second", &driver.driver, false);

        CHECK(c.find() == (c.started_only ? nullptr : &first.device));
    }
}

TEST_CASE("find-first of a ready variant takes the first of two started devices") {
    TypeDriver driver(&BLUETOOTH_TYPE);
    RegisteredDevice first("first", &driver.driver, true);
    RegisteredDevice second("second", &driver.driver, true);

    CHECK(bluetooth_find_first_ready_device() == &first.device);
    // The first device stays registered and only loses its started state, so the search has to
    // move on to the second. Its destructor stops it once more.
    REQUIRE(device_stop(&first.device) == ERROR_NONE);
    CHECK(bluetooth_find_first_ready_device() == &second.device);
}

namespace {

// The table holds plain function pointers, which cannot capture, so the fake leaves what it
// received in these globals.
BluetoothEvent received_event;
int fire_event_calls = 0;

void record_fired_event(Device*, BluetoothEvent event) {
    received_event = event;
    fire_event_calls++;
}

} // namespace

TEST_CASE("bluetooth_fire_event hands the driver a copy of all 264 bytes") {
    // Only fire_event is set and the other entries stay null, so the call can reach nothing else.
    BluetoothApi api {};
    api.fire_event = record_fired_event;
    Driver driver {};
    driver.api = &api;
    driver.device_type = &BLUETOOTH_TYPE;
    // This device is constructed but neither added nor started; firing an event needs only its
    // driver.
    Device device {};
    device.name = "bluetooth";
    REQUIRE(device_construct(&device) == ERROR_NONE);
    device_set_driver(&device, &driver);

    // Ties the byte array below to the record: if the record changes size, this stops the build
    // until the number is updated.
    static_assert(sizeof(BluetoothEvent) == 264);
    uint8_t bytes[264];
    // Counts down from 255 and wraps: byte 255 is 0, byte 256 is 255 again and byte 263 is 248.
    // Neighbours always differ, so a shifted or cut copy shows.
    for (size_t i = 0; i < sizeof bytes; i++) bytes[i] = static_cast<uint8_t>(255 - i);
    BluetoothEvent event;
    // Copying raw bytes also fills the parts of the record that setting fields one by one might
    // leave out.
    std::memcpy(&event, bytes, sizeof event);
    std::memset(&received_event, 0, sizeof received_event);

    bluetooth_fire_event(&device, event);

    // The counter starts at 0 and no other case here installs the recording function, so 1 means
    // exactly one call.
    CHECK(fire_event_calls == 1);
    CHECK(std::memcmp(&received_event, bytes, sizeof bytes) == 0);
    CHECK(device_destruct(&device) == ERROR_NONE);
}

namespace {

// One list per hook, so a call that reaches the wrong hook shows up as well as a missing one.
std::vector<bool> first_hook_calls;
std::vector<bool> second_hook_calls;

void first_hook(bool paused) {
    first_hook_calls.push_back(paused);
}

void second_hook(bool paused) {
    second_hook_calls.push_back(paused);
}

} // namespace

TEST_CASE("wifi_auto_scan_set_paused before any registration does nothing") {
    // In a fresh copy of the process, so that no earlier case has registered a hook.
    const auto child = nimbra::test::run_in_child([] {
        wifi_auto_scan_set_paused(true);
        wifi_auto_scan_set_paused(false);
    });
    // A call through an unset hook would bring down the child and show here, leaving this process
    // running.
    CHECK(child.exited);
    CHECK(child.exit_code == 0);
}

TEST_CASE("the auto-scan hook: called with the flag, replaced by a later registration, cleared by null") {
    // The lists outlive a case, so they start empty here.
    first_hook_calls.clear();
    second_hook_calls.clear();

    wifi_auto_scan_set_paused_function(first_hook);
    wifi_auto_scan_set_paused(true);
    wifi_auto_scan_set_paused(false);
    CHECK(first_hook_calls == std::vector<bool> {true, false});

    wifi_auto_scan_set_paused_function(second_hook);
    wifi_auto_scan_set_paused(true);
    // Still the two calls from before: registering replaces the hook and does not add to a chain.
    CHECK(first_hook_calls.size() == 2);
    CHECK(second_hook_calls == std::vector<bool> {true});

    // Besides being tested, this leaves no hook registered for the cases that run later.
    wifi_auto_scan_set_paused_function(nullptr);
    wifi_auto_scan_set_paused(true);
    CHECK(first_hook_calls.size() == 2);
    CHECK(second_hook_calls.size() == 1);
}

} // TEST_SUITE
