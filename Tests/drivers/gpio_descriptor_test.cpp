// GPIO descriptors: ownership of pins, the claim-before-configure order of
// acquisition and its undo, the flag test, forwarding and the table's life.
#include "fake_gpio_controller.h"

#include "allocation_failure.h"
#include "drivers/gpio_controller_data.h"
#include "nimbra/drivers/gpio_controller.h"
#include "support/fatal_check_result.h"
#include "support/log_capture.h"

#include <doctest/doctest.h>

using nimbra::test::FakeGpioController;
using nimbra::test::log_of;
using nimbra::test::LogLine;
using nimbra::test::run_in_child;
using nimbra::test::use_fake_and_kernel_drivers;
using Lines = std::vector<LogLine>;

namespace {

// The descriptor table hangs off the device as its driver data. Reading it directly lets a case
// look at a pin it holds no descriptor for.
GpioControllerData* table_of(FakeGpioController& gpio) {
    return static_cast<GpioControllerData*>(device_get_driver_data(&gpio.device));
}

} // namespace

TEST_SUITE("GPIO descriptors") {

TEST_CASE("a pin is held by one owner at a time and is free again after release") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);

    // Starts as a non-null marker that is never dereferenced, so the nullptr check below proves
    // the call returned null and the variable did not merely keep its first value.
    GpioDescriptor* out_of_range = reinterpret_cast<GpioDescriptor*>(1);
    // The default fake has 8 pins, numbered 0 to 7, so 8 is the first number past the end.
    // Comparing with a one-element list also fails on an extra captured line.
    CHECK(log_of("gpio", [&] { out_of_range = gpio_descriptor_acquire(&gpio.device, 8, 0, GPIO_OWNER_GPIO); }) ==
          Lines {{'E', "gpio", "gpio0: pin 8 is out of range (> 8)"}});
    CHECK(out_of_range == nullptr);

    // GPIO_FLAG_OUTPUT is 0x4, so 0x104 is asked for. The bit above the low byte shows that the
    // flags stay 16 bits wide on the way: an 8-bit copy would leave 0x04.
    GpioDescriptor* first = gpio_descriptor_acquire(&gpio.device, 7, GPIO_FLAG_OUTPUT | 0x100, GPIO_OWNER_HOG);
    REQUIRE(first != nullptr);
    uint8_t pin = 0;
    GpioOwnerType owner = GPIO_OWNER_NONE;
    CHECK(gpio_descriptor_get_pin_number(first, &pin) == ERROR_NONE);
    CHECK(gpio_descriptor_get_owner_type(first, &owner) == ERROR_NONE);
    CHECK(pin == 7);
    CHECK(owner == GPIO_OWNER_HOG);
    CHECK(first->flags == (GPIO_FLAG_OUTPUT | 0x100));
    CHECK(gpio.pin(7).flags == (GPIO_FLAG_OUTPUT | 0x100));
    // The context is the fake's own state record, which is how one driver serves several
    // controllers without globals.
    CHECK(first->controller_context == &gpio.config);

    GpioDescriptor* second = reinterpret_cast<GpioDescriptor*>(1);
    CHECK(log_of("gpio", [&] { second = gpio_descriptor_acquire(&gpio.device, 7, 0, GPIO_OWNER_GPIO); }) ==
          Lines {{'E', "gpio", "gpio0: pin 7 is in use"}});
    CHECK(second == nullptr);

    CHECK(gpio_descriptor_release(first) == ERROR_NONE);
    // Reading through the pointer after release still works because the descriptor belongs to the
    // controller's table, which lives on while the controller is started.
    CHECK(first->owner_type == GPIO_OWNER_NONE);
    GpioDescriptor* again = gpio_descriptor_acquire(&gpio.device, 7, GPIO_FLAG_INPUT, GPIO_OWNER_GPIO);
    // Each acquisition of pin 7 hands out the same table entry. A pointer kept after release would
    // therefore act on the next owner's pin.
    CHECK(again == first);
    CHECK(first->owner_type == GPIO_OWNER_GPIO);
    gpio_descriptor_release(again);
}

TEST_CASE("the last pin of a 256-pin controller can be acquired") {
    REQUIRE(use_fake_and_kernel_drivers());
    // More pins than an 8-bit pin number can name: 255 is the highest one reachable, while the
    // count is still reported as 300. A range check that cut the count to 8 bits would see 44 and
    // refuse pin 255.
    FakeGpioController gpio("gpio_wide", 300);
    REQUIRE(gpio.start() == ERROR_NONE);
    GpioDescriptor* last = gpio_descriptor_acquire(&gpio.device, 255, 0, GPIO_OWNER_GPIO);
    REQUIRE(last != nullptr);
    CHECK(last->pin == 255);
    uint32_t count = 0;
    CHECK(gpio_controller_get_pin_count(&gpio.device, &count) == ERROR_NONE);
    CHECK(count == 300);
    CHECK(gpio_controller_get_controller_context(&gpio.device) == &gpio.config);
    gpio_descriptor_release(last);
}

TEST_CASE("flags the controller refuses undo the claim") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // Set after start, so the failure hits the configuring step of the acquisition, when the pin
    // is already claimed.
    gpio.config.set_flags_result = ERROR_TIMEOUT;

    GpioDescriptor* refused = reinterpret_cast<GpioDescriptor*>(1);
    CHECK(log_of("gpio", [&] { refused = gpio_descriptor_acquire(&gpio.device, 3, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO); }) ==
          Lines {{'E', "gpio", "gpio0: pin 3 failed to set flags to 00000004"}});
    CHECK(refused == nullptr);
    // The caller got no descriptor, so the entry is inspected in the table. An owner left here
    // would make pin 3 look in use for good, with nobody able to release it.
    CHECK(table_of(gpio)->descriptors[3].owner_type == GPIO_OWNER_NONE);
    CHECK(table_of(gpio)->descriptors[3].flags == 0);

    gpio.config.set_flags_result = ERROR_NONE;
    GpioDescriptor* descriptor = gpio_descriptor_acquire(&gpio.device, 3, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    CHECK(descriptor != nullptr);
    // One refused call and one accepted call. Undoing the claim adds no third call to the
    // controller.
    CHECK(gpio.config.set_flags_calls == 2);
    gpio_descriptor_release(descriptor);
}

TEST_CASE("has_flags compares with the flags the controller reports") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    GpioDescriptor* descriptor = gpio_descriptor_acquire(&gpio.device, 0, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    REQUIRE(descriptor != nullptr);

    // The pin has only 0x4 set. Asking for 0x6 gives false because 0x6 & 0x4 is 0x4, not 0x6: all
    // the asked bits must be set, not just one. Asking for no bits is true for any pin.
    const struct {
        uint16_t asked;
        bool expected;
    } cases[] = {{0x6, false}, {0x4, true}, {0x0, true}};
    for (const auto& c : cases) {
        CAPTURE(c.asked);
        // Starts as the opposite of the expected answer, so a call that returns success without
        // writing its result fails the row.
        bool has = !c.expected;
        CHECK(gpio_descriptor_has_flags(descriptor, c.asked, &has) == ERROR_NONE);
        CHECK(has == c.expected);
    }

    gpio.config.get_flags_result = ERROR_TIMEOUT;
    // A successful query for 0x6 would write false here, so a value that stays true shows that a
    // failed read leaves the caller's variable alone.
    bool untouched = true;
    CHECK(gpio_descriptor_has_flags(descriptor, 0x6, &untouched) == ERROR_TIMEOUT);
    CHECK(untouched);
    gpio_descriptor_release(descriptor);
}

TEST_CASE("the descriptor functions reach the controller with the descriptor") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    GpioDescriptor* descriptor = gpio_descriptor_acquire(&gpio.device, 5, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    REQUIRE(descriptor != nullptr);

    CHECK(gpio_descriptor_set_level(descriptor, true) == ERROR_NONE);
    CHECK(gpio.pin(5).level);
    bool high = false;
    CHECK(gpio_descriptor_get_level(descriptor, &high) == ERROR_NONE);
    CHECK(high);
    // set_flags reaches the controller but leaves the flags recorded at acquisition.
    CHECK(gpio_descriptor_set_flags(descriptor, GPIO_FLAG_INPUT) == ERROR_NONE);
    CHECK(gpio.pin(5).flags == GPIO_FLAG_INPUT);
    CHECK(descriptor->flags == GPIO_FLAG_OUTPUT);
    int32_t native = 0;
    CHECK(gpio_descriptor_get_native_pin_number(descriptor, &native) == ERROR_NONE);
    // The fake answers 105 for pin 5, so a result that merely echoed the pin number would be
    // noticed.
    CHECK(native == 105);
    gpio.config.get_level_result = ERROR_TIMEOUT;
    CHECK(gpio_descriptor_get_level(descriptor, &high) == ERROR_TIMEOUT);

    // The fake's table leaves the four optional entries null.
    CHECK(gpio_descriptor_add_callback(descriptor, nullptr, [](void*) {}) == ERROR_NOT_SUPPORTED);
    CHECK(gpio_descriptor_remove_callback(descriptor) == ERROR_NOT_SUPPORTED);
    CHECK(gpio_descriptor_enable_interrupt(descriptor) == ERROR_NOT_SUPPORTED);
    CHECK(gpio_descriptor_disable_interrupt(descriptor) == ERROR_NOT_SUPPORTED);
    gpio_descriptor_release(descriptor);
}

TEST_CASE("a controller with an acquired pin keeps its table until the pin is released") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    GpioDescriptor* held = gpio_descriptor_acquire(&gpio.device, 2, 0, GPIO_OWNER_GPIO);
    REQUIRE(held != nullptr);

    error_t stop_result = ERROR_NONE;
    // Stopping must fail while pin 2 is held, since freeing the table would leave the holder with
    // a dangling descriptor. The device stays ready and the holder's claim is unchanged.
    CHECK(log_of("gpio", [&] { stop_result = device_stop(&gpio.device); }) ==
          Lines {{'E', "gpio", "gpio0: pins still acquired, descriptors kept"}});
    CHECK(stop_result == ERROR_RESOURCE_BUSY);
    CHECK(device_is_ready(&gpio.device));
    CHECK(held->owner_type == GPIO_OWNER_GPIO);

    gpio_descriptor_release(held);
    // The refused stop can simply be repeated once the last pin is released. This time the table
    // goes and the driver data is cleared.
    CHECK(device_stop(&gpio.device) == ERROR_NONE);
    CHECK(device_get_driver_data(&gpio.device) == nullptr);
}

TEST_CASE("a controller that is not started has no pins to give") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio_off");
    // Constructed and added but not started, so no table has been attached yet.
    REQUIRE(device_construct_add(&gpio.device, nimbra::test::FAKE_GPIO_CONTROLLER_COMPATIBLE) == ERROR_NONE);
    GpioDescriptor* descriptor = reinterpret_cast<GpioDescriptor*>(1);
    CHECK(log_of("gpio", [&] { descriptor = gpio_descriptor_acquire(&gpio.device, 0, 0, GPIO_OWNER_GPIO); }) ==
          Lines {{'E', "gpio", "gpio_off: no GPIO descriptors (controller not started)"}});
    CHECK(descriptor == nullptr);
    // Taking down a table that was never made counts as success, so cleanup need not know how far
    // the start got.
    CHECK(gpio_controller_deinit_descriptors(&gpio.device) == ERROR_NONE);
}

TEST_CASE("a table that cannot be allocated leaves nothing behind") {
    Device controller {};
    controller.name = "gpio_oom";
    REQUIRE(device_construct(&controller) == ERROR_NONE);
    // With skip 0 the first allocation fails. With skip 1 the first succeeds and the second fails,
    // so the part already made has to be given up again.
    for (int skip : {0, 1}) {
        CAPTURE(skip);
        error_t result = ERROR_NONE;
        {
            // The inner scope ends the forced failure before the checks run, so they are not
            // affected by it.
            nimbra::test::FailNothrowAllocation fail(skip);
            result = gpio_controller_init_descriptors(&controller, 8, nullptr);
        }
        CHECK(result == ERROR_OUT_OF_MEMORY);
        CHECK(device_get_driver_data(&controller) == nullptr);
    }
    // The device is still usable after both failures and destructs normally.
    CHECK(device_destruct(&controller) == ERROR_NONE);
}

TEST_CASE("acquiring for no owner is a fatal check") {
    REQUIRE(use_fake_and_kernel_drivers());
    FakeGpioController gpio("gpio0");
    REQUIRE(gpio.start() == ERROR_NONE);
    // A fatal check ends the process, so the call runs in a child and the parent looks at how it
    // ended. GPIO_OWNER_NONE marks a free pin; claiming with it would leave the pin looking free.
    nimbra::test::check_ended_by_fatal_check(
        run_in_child([&] { gpio_descriptor_acquire(&gpio.device, 0, 0, GPIO_OWNER_NONE); }),
        "owner != GPIO_OWNER_NONE");
}

} // TEST_SUITE
