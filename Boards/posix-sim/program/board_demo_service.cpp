// The demo service's hooks. create_service makes the private record,
// on_start finds the devices (taking a reference on each) and starts the
// work thread, on_stop raises the stop flag and joins the thread, and
// destroy_service gives the references back.
#include "board_demo_service.h"

#include "board_demo_steps.h"

#include "nimbra/concurrent/event_group.h"
#include "nimbra/concurrent/thread.h"
#include "nimbra/device_types/backlight.h"
#include "nimbra/device_types/power_supply.h"
#include "nimbra/device_types/rgb_led.h"
#include "nimbra/device_types/wifi.h"
#include "nimbra/log.h"

#include <initializer_list>
#include <new>

namespace {

const char* const TAG = "board_demo";

constexpr uint32_t STOP_FLAG = 1u << 0;
// The most LEDs and backlights the demo drives.
constexpr size_t MAX_DEVICES_PER_KIND = 8;
constexpr uint16_t THREAD_STACK_BYTES = 16384;
constexpr TickType_t JOIN_POLL_TICKS = 5;

// The first `count` entries each hold a device reference that put_all gives back. Devices beyond
// the eighth of a kind are left out.
struct DeviceSet {
    Device* devices[MAX_DEVICES_PER_KIND];
    size_t count;
};

// The record of one service instance. start_demo fills it before the thread starts, and the thread
// then reads it without a lock, so the device fields must not change until stop_demo has joined
// the thread.
struct BoardDemo {
    BoardDemoSettings settings;
    Device* wifi;
    Device* power_supply;
    DeviceSet leds;
    DeviceSet backlights;
    EventGroupHandle_t events;
    Thread* thread;
};

// Works only for a manifest embedded in a BoardDemoService, at offset zero. A standalone
// ServiceManifest passed here would make the cast read memory behind it.
const BoardDemoSettings& settings_of(const ServiceManifest* manifest) {
    // The manifest is the first member of its BoardDemoService.
    return reinterpret_cast<const BoardDemoService*>(manifest)->settings;
}

// Device-walk visitor: keeps a started device with a reference, while there is room.
bool collect_started(Device* device, void* context) {
    auto& set = *static_cast<DeviceSet*>(context);
    // device_get comes last in the condition, so a reference is taken only for a device that is
    // ready and has a free slot. Moving it forward would leak a reference whenever a later test
    // fails.
    if (device_is_ready(device) && set.count < MAX_DEVICES_PER_KIND && device_get(device) == ERROR_NONE) {
        set.devices[set.count++] = device;
    }
    return true;
}

// A lookup that fails gives null, which the rest of the service reads as "skip this kind". A
// device that is found counts as referenced, and put_all releases it.
Device* first_started(const DeviceType* type) {
    Device* device = nullptr;
    return device_get_first_active_by_type(type, &device) == ERROR_NONE ? device : nullptr;
}

// Clears the counts and pointers as it releases, so a second call does nothing and a later
// start_demo begins with empty sets.
void put_all(BoardDemo& demo) {
    for (DeviceSet* set : {&demo.leds, &demo.backlights}) {
        for (size_t index = 0; index < set->count; index++) device_put(set->devices[index]);
        set->count = 0;
    }
    for (Device** device : {&demo.wifi, &demo.power_supply}) {
        if (*device != nullptr) device_put(*device);
        *device = nullptr;
    }
}

void log_station_change(Device* device, void* /*context*/, WifiEvent event) {
    static const char* const STATES[] = {"disconnected", "connecting", "connected"};
    // The range test guards the index into STATES, which has entries for 0 to 2 only. Other values
    // and other event types are dropped silently.
    if (event.type == WIFI_EVENT_STATION_STATE_CHANGED && event.value >= 0 && event.value <= 2) {
        log_generic(LOG_LEVEL_INFO, TAG, "%s station %s", device->name, STATES[event.value]);
    }
}

int32_t run_demo(void* context) {
    BoardDemo& demo = *static_cast<BoardDemo*>(context);
    if (demo.wifi != nullptr) {
        // Registered before the connect, so that the state changes the connect causes can be
        // logged. A failure here costs only those log lines, and the connect still goes ahead.
        if (wifi_add_event_callback(demo.wifi, nullptr, log_station_change) != ERROR_NONE) {
            log_generic(LOG_LEVEL_WARNING, TAG, "cannot follow the station's state");
        }
        board_demo::connect_to_strongest_network(demo.wifi, demo.settings.wifi_password);
    }
    uint32_t step = 0;
    // The wait at the bottom is both the pace and the stop signal: a timeout after step_ticks
    // means another step, while a raised STOP_FLAG ends the wait early. Any other result also
    // leaves the loop. Because the test comes last, one step runs even if the stop was requested
    // during the Wi-Fi connect.
    do {
        board_demo::show_colour(demo.leds.devices, demo.leds.count, step);
        board_demo::dim_backlights(demo.backlights.devices, demo.backlights.count, step);
        if (demo.power_supply != nullptr) board_demo::read_battery(demo.power_supply);
        step++;
    } while (event_group_wait(demo.events, STOP_FLAG, false, false, nullptr, demo.settings.step_ticks) ==
             ERROR_TIMEOUT);
    if (demo.wifi != nullptr) {
        // Disconnecting before the callback is removed leaves the callback in place to log the
        // station's change to disconnected.
        wifi_station_disconnect(demo.wifi);
        wifi_remove_event_callback(demo.wifi, log_station_change);
    }
    log_generic(LOG_LEVEL_INFO, TAG, "stopped after %lu steps", static_cast<unsigned long>(step));
    return 0;
}

void* create_demo(const ServiceManifest* manifest) {
    // The empty braces zero the record, so its pointers are null and both sets are empty before
    // start_demo runs.
    auto* demo = new (std::nothrow) BoardDemo {};
    if (demo == nullptr) return nullptr;
    // Copies the settings, but the password is still the caller's text, reached through the copied
    // pointer.
    demo->settings = settings_of(manifest);
    return demo;
}

// Frees only the record. The references, the thread and the event group are already released by
// then, either by stop_demo or by the failure path of start_demo.
void destroy_demo(const ServiceManifest* /*manifest*/, void* data) {
    delete static_cast<BoardDemo*>(data);
}

error_t start_demo(ServiceInstance* /*instance*/, void* data) {
    // create_demo returns null when its allocation fails, and that failure is reported here.
    if (data == nullptr) return ERROR_OUT_OF_MEMORY;
    BoardDemo& demo = *static_cast<BoardDemo*>(data);
    event_group_construct(&demo.events);
    if (demo.events == nullptr) return ERROR_OUT_OF_MEMORY;
    demo.wifi = first_started(&WIFI_TYPE);
    demo.power_supply = first_started(&POWER_SUPPLY_TYPE);
    device_for_each_of_type(&RGB_LED_TYPE, &demo.leds, collect_started);
    device_for_each_of_type(&BACKLIGHT_TYPE, &demo.backlights, collect_started);
    log_generic(LOG_LEVEL_INFO, TAG, "found %s, %s, %zu RGB LEDs, %zu backlights",
                demo.wifi != nullptr ? demo.wifi->name : "no Wi-Fi",
                demo.power_supply != nullptr ? demo.power_supply->name : "no power supply", demo.leds.count,
                demo.backlights.count);
    demo.thread = thread_alloc_full("board-demo", THREAD_STACK_BYTES, run_demo, &demo, -1);
    // Covers both a thread that could not be allocated and one that did not start; only the second
    // has something to free. The branch then undoes the earlier steps, so that a failed start
    // holds no references and no event group.
    if (demo.thread == nullptr || thread_start(demo.thread) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "cannot start the demo thread");
        if (demo.thread != nullptr) thread_free(demo.thread);
        demo.thread = nullptr;
        put_all(demo);
        event_group_destruct(&demo.events);
        return ERROR_RESOURCE;
    }
    return ERROR_NONE;
}

void stop_demo(ServiceInstance* /*instance*/, void* data) {
    BoardDemo& demo = *static_cast<BoardDemo*>(data);
    event_group_set(demo.events, STOP_FLAG);
    // The order matters: the thread uses the devices and the event group until it returns, so both
    // are released only after the join. The wait has no time limit, so a stop during the scan or
    // connect lasts until that call is done.
    thread_join(demo.thread, portMAX_DELAY, JOIN_POLL_TICKS);
    thread_free(demo.thread);
    demo.thread = nullptr;
    put_all(demo);
    event_group_destruct(&demo.events);
}

} // namespace

// Hooks not named here stay zero. The service manager gets only the manifest's address, so
// `service` must stay in place while it is registered; main keeps it in a static.
extern "C" void board_demo_service_init(BoardDemoService* service, const BoardDemoSettings* settings) {
    service->manifest = ServiceManifest {
        .id = BOARD_DEMO_SERVICE_ID,
        .create_service = create_demo,
        .destroy_service = destroy_demo,
        .on_start = start_demo,
        .on_stop = stop_demo,
    };
    service->settings = *settings;
}
