// The blink service: a periodic kernel timer toggles an output pin acquired
// from the GPIO controller for as long as the service runs.
#include "blink_service.h"

#include "nimbra/concurrent/timer.h"
#include "nimbra/device.h"
#include "nimbra/drivers/gpio_controller.h"
#include "nimbra/log.h"

#include <FreeRTOS.h>

#include <new>

namespace board {

namespace {

const char* const TAG = "blink";
constexpr const char* CONTROLLER = "gpio0";
constexpr uint8_t LED_PIN = 0;
// Time between two toggles, so one full on and off cycle lasts twice this: 250 ms lit and 250 ms
// dark, 500 ms together.
constexpr TickType_t HALF_PERIOD = pdMS_TO_TICKS(250);

struct Blink {
    GpioDescriptor* led;
    Timer* timer;
    bool lit;
};

// Kept outside Blink so that blink_count still has an answer after the service stops and its data
// is deleted; the next start sets it back to 0.
volatile uint32_t changes = 0;

void toggle(void* context) {
    auto* blink = static_cast<Blink*>(context);
    blink->lit = !blink->lit;
    // Read back from the LED register: the line shows what the hardware holds.
    bool level = !blink->lit;
    // The set must come before the get, as the level logged is the one read back. If either call
    // fails, the tick is neither counted nor logged, though lit has already flipped.
    if (gpio_descriptor_set_level(blink->led, blink->lit) == ERROR_NONE &&
        gpio_descriptor_get_level(blink->led, &level) == ERROR_NONE) {
        changes = changes + 1;
        log_generic(LOG_LEVEL_INFO, TAG, "led0 %s", level ? "on" : "off");
    }
}

void* create(const ServiceManifest*) {
    // Gives null when memory runs out instead of throwing; on_start turns that null into
    // ERROR_OUT_OF_MEMORY.
    return new (std::nothrow) Blink {};
}

void destroy(const ServiceManifest*, void* data) {
    delete static_cast<Blink*>(data);
}

error_t on_start(ServiceInstance*, void* data) {
    auto* blink = static_cast<Blink*>(data);
    if (blink == nullptr) return ERROR_OUT_OF_MEMORY;
    Device* controller = nullptr;
    if (device_get_by_name(CONTROLLER, &controller) != ERROR_NONE) return ERROR_NOT_FOUND;
    blink->led = gpio_descriptor_acquire(controller, LED_PIN, GPIO_FLAG_OUTPUT, GPIO_OWNER_GPIO);
    if (blink->led == nullptr) return ERROR_RESOURCE;
    blink->timer = timer_alloc(TIMER_TYPE_PERIODIC, HALF_PERIOD, toggle, blink);
    // A failure at this point must undo what was acquired: the timer, if there is one, and then
    // the pin.
    if (blink->timer == nullptr || timer_start(blink->timer) != ERROR_NONE) {
        if (blink->timer != nullptr) timer_free(blink->timer);
        gpio_descriptor_release(blink->led);
        return ERROR_RESOURCE;
    }
    changes = 0;
    return ERROR_NONE;
}

void on_stop(ServiceInstance*, void* data) {
    auto* blink = static_cast<Blink*>(data);
    // The timer goes before the pin because toggle uses the descriptor. The pin is driven low
    // before its release, so the LED does not stay lit.
    timer_stop(blink->timer);
    timer_free(blink->timer);
    gpio_descriptor_set_level(blink->led, false);
    gpio_descriptor_release(blink->led);
}

} // namespace

const ServiceManifest BLINK_SERVICE = {
    .id = "led-blink",
    .create_service = create,
    .destroy_service = destroy,
    .on_start = on_start,
    .on_stop = on_stop,
};

uint32_t blink_count() {
    return changes;
}

} // namespace board
