/*
 * Runs one RTOS task that executes command lines for other threads and publishes the board's state
 * to the feed. A caller puts a pointer to its own Request in the queue and sleeps until the task
 * fills in the result. A null pointer in the queue carries no command and only wakes the task.
 * Intake is guarded by a mutex and a flag, so that at shutdown the task can close it, answer what
 * is still queued and leave no caller waiting. The battery and task times in the shared Bridge
 * belong to the task's publishing, which reads those two sections less often than the others.
 */
#include "board_bridge.h"

#include "board_feed.h"
#include "board_state.h"
#include "board_state_json.h"

#include "nimbra/concurrent/thread.h"

#include <FreeRTOS.h>
#include <queue.h>
#include <task.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace board {

namespace {

// Up to 16 pointers wait in the queue; a further command is refused as busy.
constexpr UBaseType_t QUEUE_LENGTH = 16;
constexpr configSTACK_DEPTH_TYPE STACK_WORDS = 8192;
constexpr UBaseType_t PRIORITY = 2;
// While no page watches, the task looks at its stop request this often.
constexpr TickType_t IDLE_WAIT_TICKS = pdMS_TO_TICKS(200);
constexpr TickType_t TASKS_REFRESH_TICKS = pdMS_TO_TICKS(500);
constexpr TickType_t BATTERY_SAMPLE_TICKS = pdMS_TO_TICKS(1000);
// With one sample every 1000 ms, 120 samples cover about the last two minutes.
constexpr size_t BATTERY_SAMPLES = 120;

// One command on its way through the task. It lives on the stack of the thread in
// board_bridge_run, which may not return before is_done is set.
struct Request {
    std::string line;
    CommandResult result;
    std::mutex mutex;
    std::condition_variable answered;
    bool is_done = false;
};

struct Bridge {
    QueueHandle_t queue = nullptr;
    // Held around handing a request in, so that none arrives after the drain.
    std::mutex accepting_mutex;
    bool is_accepting = false;
    std::atomic<bool> is_stopping {false};
    std::atomic<bool> has_ended {false};
    TickType_t tasks_read_at = 0;
    TickType_t battery_read_at = 0;
    std::deque<BatterySample> battery_history;
    std::vector<BatteryRow> batteries;
};

Bridge bridge;

// Notifies while the mutex is still held: the waiting thread owns the request and destroys it as
// soon as it can go on, so nothing in it may be touched after the unlock.
void answer(Request* request, CommandResult result) {
    std::lock_guard<std::mutex> guard(request->mutex);
    request->result = std::move(result);
    request->is_done = true;
    request->answered.notify_all();
}

// Hands every fast section to the feed, which drops those that have not changed. The battery and
// the tasks have intervals of their own, which is_forced overrides. Elapsed time is an unsigned
// difference, so it stays right when the tick counter wraps.
void publish_state(bool is_forced) {
    const TickType_t now = xTaskGetTickCount();
    board_feed_publish("devices", devices_json(read_devices()));
    board_feed_publish("leds", leds_json(read_leds()));
    board_feed_publish("backlights", backlights_json(read_backlights()));
    board_feed_publish("gpio", gpio_json(read_gpio_controllers()));
    board_feed_publish("wifi", wifi_json(read_wifi()));
    board_feed_publish("services", services_json(read_services()));
    if (is_forced || bridge.battery_history.empty() || now - bridge.battery_read_at >= BATTERY_SAMPLE_TICKS) {
        bridge.batteries = read_batteries();
        // A forced reading refreshes the values shown but adds no sample before a second has
        // passed, so a burst of commands neither crowds the history nor puts off the next sample.
        if (bridge.battery_history.empty() || now - bridge.battery_read_at >= BATTERY_SAMPLE_TICKS) {
            bridge.battery_read_at = now;
            // The history follows the first battery only. While it cannot be read and the history
            // is empty, the battery is read again at every refresh.
            if (!bridge.batteries.empty() && bridge.batteries[0].is_read) {
                bridge.battery_history.push_back({static_cast<uint32_t>(now * portTICK_PERIOD_MS),
                                                  bridge.batteries[0].millivolts, bridge.batteries[0].percent});
                if (bridge.battery_history.size() > BATTERY_SAMPLES) bridge.battery_history.pop_front();
            }
        }
        board_feed_publish("battery", battery_json(bridge.batteries, bridge.battery_history));
    }
    if (is_forced || now - bridge.tasks_read_at >= TASKS_REFRESH_TICKS) {
        bridge.tasks_read_at = now;
        board_feed_publish("tasks", tasks_json(read_tasks()));
    }
}

void run_bridge(void*) {
    TickType_t next_refresh = xTaskGetTickCount();
    while (!bridge.is_stopping.load()) {
        const bool is_watched = board_feed_watchers() > 0;
        const TickType_t now = xTaskGetTickCount();
        TickType_t wait = IDLE_WAIT_TICKS;
        // With a watcher the wait lasts until the next refresh: due at tick 1020 and now 1005
        // gives 15 ticks. A refresh already due gives 0, so the queue is just polled.
        if (is_watched) wait = next_refresh > now ? next_refresh - now : 0;
        Request* request = nullptr;
        bool is_forced = false;
        if (xQueueReceive(bridge.queue, &request, wait) == pdTRUE) {
            // A command's change is shown at once; a null request only wakes.
            if (request != nullptr) answer(request, run_board_command(request->line));
            is_forced = true;
        }
        // The watchers are counted again because a page may have come or gone during the wait.
        if (board_feed_watchers() > 0 && (is_forced || xTaskGetTickCount() >= next_refresh)) {
            publish_state(is_forced);
            // Counted from the end of the publishing, so slow reads delay the next refresh instead
            // of piling refreshes up.
            next_refresh = xTaskGetTickCount() + pdMS_TO_TICKS(BRIDGE_REFRESH_MS);
        }
    }
    {
        // Closing the intake under the mutex comes before the drain. A sender holds the same mutex
        // while it queues, so its request is either in the queue by now or refused.
        std::lock_guard<std::mutex> guard(bridge.accepting_mutex);
        bridge.is_accepting = false;
    }
    Request* request = nullptr;
    while (xQueueReceive(bridge.queue, &request, 0) == pdTRUE) {
        if (request != nullptr) answer(request, {false, "error: the board is stopping\n"});
    }
    // Set last, since board_bridge_stop returns as soon as it sees this. After it the task only
    // deletes itself.
    bridge.has_ended.store(true);
    vTaskDelete(nullptr);
}

} // namespace

bool board_bridge_start() {
    // The queue has to exist before the task, which receives from it at once.
    bridge.queue = xQueueCreate(QUEUE_LENGTH, sizeof(Request*));
    if (bridge.queue == nullptr) return false;
    {
        std::lock_guard<std::mutex> guard(bridge.accepting_mutex);
        bridge.is_accepting = true;
    }
    if (xTaskCreate(run_bridge, "board_view", STACK_WORDS, nullptr, PRIORITY, nullptr) != pdPASS) {
        std::lock_guard<std::mutex> guard(bridge.accepting_mutex);
        bridge.is_accepting = false;
        return false;
    }
    return true;
}

void board_bridge_stop() {
    if (bridge.queue == nullptr) return;
    bridge.is_stopping.store(true);
    Request* wake = nullptr;
    // The null request cuts the task's wait short. A full queue may refuse it without harm, as the
    // task then has entries to take and checks is_stopping after each.
    xQueueSend(bridge.queue, &wake, 0);
    while (!bridge.has_ended.load()) delay_ticks(5);
}

void board_bridge_wake() {
    std::lock_guard<std::mutex> guard(bridge.accepting_mutex);
    if (!bridge.is_accepting) return;
    Request* wake = nullptr;
    BaseType_t woken = pdFALSE;
    // The FromISR form never blocks, which a thread that is not a task needs. A full queue can be
    // ignored, because any entry in it already forces a publish.
    xQueueSendFromISR(bridge.queue, &wake, &woken);
}

CommandResult board_bridge_run(const std::string& line) {
    Request request;
    request.line = line;
    {
        std::lock_guard<std::mutex> guard(bridge.accepting_mutex);
        if (!bridge.is_accepting) return {false, "error: the board is not running\n"};
        Request* pointer = &request;
        BaseType_t woken = pdFALSE;
        // A refused pointer is not in the queue, so the request on this stack may be dropped at
        // once.
        if (xQueueSendFromISR(bridge.queue, &pointer, &woken) != pdTRUE) {
            return {false, "error: the board is busy; try again\n"};
        }
    }
    std::unique_lock<std::mutex> lock(request.mutex);
    // The is_done check covers an answer that came before the wait began, as well as a spurious
    // wake-up.
    request.answered.wait(lock, [&] { return request.is_done; });
    return std::move(request.result);
}

} // namespace board
