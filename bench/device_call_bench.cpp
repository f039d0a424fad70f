// Benchmark of the device-type forwarding against the call it stands for,
// measured in the same run on the same CPU. Each figure is printed as
//   name value unit floor <floor> ratio <value/floor>
// forwarding_call   rgb_led_set_color on a device with a driver: the public
//                   function, the driver's table, one indirect call
// table_call        the same entry through a table pointer read afresh each
//                   time: what one indirect call costs by itself
// The floor of both is a direct call of the same driver function. Every
// figure is the best of a few repetitions. Build it in Release for figures
// that mean something; Debug also checks every device call.
#include "bench_clock.h"
#include "bench_report.h"

#include "nimbra/device.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/driver.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int CALLS = 20'000'000;
constexpr int REPETITIONS = 5;

RgbColor shown {};
Device* shown_on = nullptr;

// The driver's entry: stores the device and the colour and stays a real call.
__attribute__((noinline)) error_t set_color(Device* device, RgbColor color) {
    shown_on = device;
    shown = color;
    asm volatile("" : : : "memory");
    return ERROR_NONE;
}
error_t get_color(Device*, RgbColor* color) {
    *color = shown;
    return ERROR_NONE;
}
error_t enable(Device*) { return ERROR_NONE; }
void disable(Device*) {}

const RgbLedApi API = {set_color, get_color, enable, disable};

// Nanoseconds per call of `call(i)`, the best of the repetitions.
template <typename Call>
double ns_per_call(Call call) {
    double best = 1e300;
    for (int repetition = 0; repetition < REPETITIONS; repetition++) {
        const auto start = bench::Clock::now();
        for (int i = 0; i < CALLS; i++) call(i);
        best = std::min(best, bench::micros_since(start) * 1000.0 / CALLS);
    }
    return best;
}

RgbColor colour(int i) {
    return RgbColor {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7};
}

void print(const char* name, double value, double floor) {
    printf("  %-18s %8.3f ns floor %8.3f  ratio %5.2f\n", name, value, floor, value / floor);
}

} // namespace

int main() {
    // Every figure on the same CPU, so that none gains from a quieter one.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), &one);

    Driver driver {};
    driver.name = "bench_led";
    driver.api = &API;
    driver.device_type = &RGB_LED_TYPE;
    Device device {};
    device.name = "led0";
    if (device_construct(&device) != ERROR_NONE) return 1;
    device_set_driver(&device, &driver);

    // Read afresh on every call, so that no loop knows its device or table.
    Device* volatile target = &device;
    const RgbLedApi* volatile table = &API;
    const double direct = ns_per_call([&](int i) { set_color(target, colour(i)); });
    const double forwarding = ns_per_call([&](int i) { rgb_led_set_color(target, colour(i)); });
    const double through_table = ns_per_call([&](int i) { table->set_color(target, colour(i)); });

    printf("device call benchmark, build: %s, checked device calls: %s\n", bench::build_type(),
           NIMBRA_CHECKED_DEVICE_CALLS ? "on" : "off");
    print("forwarding_call", forwarding, direct);
    print("table_call", through_table, direct);
    device_set_driver(&device, nullptr);
    device_destruct(&device);
    return shown_on == &device && shown.blue == 7 ? 0 : 1;
}
