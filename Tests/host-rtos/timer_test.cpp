// Software timers and pended functions, run by the timer service task.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <timers.h>

#include <memory>
#include <vector>

using namespace host_rtos_test;

namespace {

// Records the tick of every expiry of the timers it is the ID of.
struct Expiries {
    std::vector<TickType_t> ticks;
    std::vector<std::string> names;
    TaskHandle_t task = nullptr;

    // The timer's ID is the way back to the object, so one Expiries can serve several timers. Each
    // expiry adds one entry to both vectors, which keeps ticks[i] and names[i] together, in the
    // order the callbacks ran.
    static void callback(TimerHandle_t timer) {
        auto* self = static_cast<Expiries*>(pvTimerGetTimerID(timer));
        self->ticks.push_back(xTaskGetTickCount());
        // A timer may have no name, and a std::string must not be built from a null pointer, so
        // such a timer is recorded as "".
        self->names.push_back(pcTimerGetName(timer) != nullptr ? pcTimerGetName(timer) : "");
        self->task = xTaskGetCurrentTaskHandle();
    }
};

// Owns a timer for the length of a scope. The timer holds a bare pointer to its Expiries, so
// declare the Expiries first: it is then destroyed last, after the delete command has been given.
struct Timer {
    TimerHandle_t handle;
    Timer(const char* name, TickType_t period, bool periodic, Expiries* expiries)
        : handle(xTimerCreate(name, period, periodic ? pdTRUE : pdFALSE, expiries, Expiries::callback)) {}
    ~Timer() { xTimerDelete(handle, portMAX_DELAY); }
};

// Ticks that pass in real time while tasks run.
constexpr TickType_t SLACK = 50;

} // namespace

TEST_CASE("the timer service task exists once the scheduler runs") {
    TaskHandle_t service = xTimerGetTimerDaemonTaskHandle();
    REQUIRE(service != nullptr);
    CHECK_EQ(std::string(pcTaskGetName(service)), "Tmr Svc");
    CHECK_EQ(uxTaskPriorityGet(service), static_cast<UBaseType_t>(configTIMER_TASK_PRIORITY));
}

TEST_CASE("a one-shot timer fires once, in the timer service task, and goes dormant") {
    Expiries expiries;
    Timer timer("once", 1000, false, &expiries);
    CHECK_EQ(xTimerIsTimerActive(timer.handle), pdFALSE);
    const TickType_t start = xTaskGetTickCount();
    REQUIRE_EQ(xTimerStart(timer.handle, portMAX_DELAY), pdPASS);
    // The service task (priority 3) outranks the runner and has already carried the start out.
    CHECK_EQ(xTimerIsTimerActive(timer.handle), pdTRUE);
    // Valid only because the start has been carried out: the expiry time is set by then and lies
    // up to 1000 ticks ahead.
    CHECK_GE(xTimerGetExpiryTime(timer.handle), xTaskGetTickCount());
    // Goes past the latest expiry accepted below, 1000 + 50 = 1050 ticks after the start.
    vTaskDelay(1500);
    REQUIRE_EQ(expiries.ticks.size(), 1u);
    // start was read before the start command, so the difference cannot come out below the period.
    // Subtracting unsigned ticks also stays right if the count wraps in between.
    CHECK_GE(expiries.ticks[0] - start, 1000u);
    CHECK_LE(expiries.ticks[0] - start, 1000u + SLACK);
    CHECK_EQ(expiries.task, xTimerGetTimerDaemonTaskHandle());
    CHECK_EQ(expiries.names[0], "once");
    CHECK_EQ(xTimerIsTimerActive(timer.handle), pdFALSE);
}

TEST_CASE("a periodic timer re-arms from its expiry time, without drift") {
    Expiries expiries;
    Timer timer("periodic", 700, true, &expiries);
    xTimerStart(timer.handle, portMAX_DELAY);
    // Read before the first expiry, because re-arming moves this time on by a period. It is the
    // base for all the expected ticks below.
    const TickType_t first_expiry = xTimerGetExpiryTime(timer.handle);
    // 7300 ticks: the tenth expiry is due 7000 after the start and the eleventh at 7700, so the
    // stop falls well clear of both and the count must be exactly ten.
    vTaskDelay(700 * 10 + 300);
    xTimerStop(timer.handle, portMAX_DELAY);
    REQUIRE_EQ(expiries.ticks.size(), 10u);
    // Each expiry is due exactly one period after the one before.
    for (size_t i = 0; i < expiries.ticks.size(); i++) {
        // SLACK is allowed once and not once per period. For i = 3 the window is first_expiry +
        // 2100 to first_expiry + 2150; a timer that re-armed from the time its callback ran would
        // add up its delays and leave the window.
        CHECK_GE(expiries.ticks[i], first_expiry + 700 * i);
        CHECK_LE(expiries.ticks[i], first_expiry + 700 * i + SLACK);
    }
    CHECK_EQ(xTimerIsTimerActive(timer.handle), pdFALSE);
    // Seven more periods would fit in here (7 * 700 = 4900), so an unchanged count shows that the
    // stop took effect.
    vTaskDelay(5000);
    CHECK_EQ(expiries.ticks.size(), 10u);
}

TEST_CASE("timers fire in expiry order") {
    Expiries expiries;
    Timer late("late", 3000, false, &expiries);
    Timer early("early", 1000, false, &expiries);
    Timer middle("middle", 2000, false, &expiries);
    // Started in neither rising nor falling order of period, so the expected names cannot come
    // from the order of creation or of the starts. The periods lie 1000 ticks apart, far more than
    // the starts do.
    for (TimerHandle_t timer : {late.handle, early.handle, middle.handle}) xTimerStart(timer, portMAX_DELAY);
    vTaskDelay(4000);
    CHECK_EQ(expiries.names, std::vector<std::string> {"early", "middle", "late"});
}

TEST_CASE("reset restarts the period from the moment of the reset") {
    Expiries expiries;
    Timer timer("reset", 2000, false, &expiries);
    xTimerStart(timer.handle, portMAX_DELAY);
    vTaskDelay(1500);
    // Read before the reset, so that reset_at + 2000 is a lower bound for the expiry.
    const TickType_t reset_at = xTaskGetTickCount();
    xTimerReset(timer.handle, portMAX_DELAY);
    // About 2500 ticks after the start: past the first deadline at 2000, but before the new one at
    // 1500 + 2000 = 3500. An expiry by now would mean the reset had been ignored.
    vTaskDelay(1000);
    CHECK(expiries.ticks.empty());
    vTaskDelay(2000);
    REQUIRE_EQ(expiries.ticks.size(), 1u);
    CHECK_GE(expiries.ticks[0], reset_at + 2000);
}

TEST_CASE("changing the period of a dormant timer starts it with the new period") {
    Expiries expiries;
    Timer timer("change", 10000, false, &expiries);
    const TickType_t start = xTaskGetTickCount();
    // There is no xTimerStart here: the change of period alone must start the timer. The old
    // period of 10000 could not expire within the 3000 ticks waited below.
    REQUIRE_EQ(xTimerChangePeriod(timer.handle, 2000, portMAX_DELAY), pdPASS);
    CHECK_EQ(xTimerIsTimerActive(timer.handle), pdTRUE);
    CHECK_EQ(xTimerGetPeriod(timer.handle), 2000u);
    vTaskDelay(3000);
    REQUIRE_EQ(expiries.ticks.size(), 1u);
    CHECK_GE(expiries.ticks[0] - start, 2000u);
    CHECK_LE(expiries.ticks[0] - start, 2000u + SLACK);
}

TEST_CASE("a stopped timer does not fire; a deleted one returns its memory") {
    Expiries expiries;
    const size_t free_before = xPortGetFreeHeapSize();
    TimerHandle_t timer = xTimerCreate("stopped", 1000, pdTRUE, &expiries, Expiries::callback);
    CHECK_LT(xPortGetFreeHeapSize(), free_before);
    xTimerStart(timer, portMAX_DELAY);
    xTimerStop(timer, portMAX_DELAY);
    vTaskDelay(3000);
    CHECK(expiries.ticks.empty());
    // The service task frees the timer. It outranks the runner, so the memory is back before the
    // next line compares the heap.
    xTimerDelete(timer, portMAX_DELAY);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("timer ID, name and reload mode") {
    int first = 0;
    int second = 0;
    // Never started, so the empty callback does not run; the timer only carries its properties.
    TimerHandle_t timer = xTimerCreate(nullptr, 5, pdFALSE, &first, [](TimerHandle_t) {});
    CHECK_EQ(pcTimerGetName(timer), nullptr);
    CHECK_EQ(pvTimerGetTimerID(timer), &first);
    vTimerSetTimerID(timer, &second);
    CHECK_EQ(pvTimerGetTimerID(timer), &second);
    CHECK_EQ(xTimerGetReloadMode(timer), pdFALSE);
    vTimerSetReloadMode(timer, pdTRUE);
    CHECK_EQ(uxTimerGetReloadMode(timer), 1u);
    xTimerDelete(timer, portMAX_DELAY);
    // A command to no timer is refused, not an assertion.
    CHECK_EQ(xTimerStart(nullptr, 0), pdFAIL);
}

TEST_CASE("a pended function runs once in the timer service task with its arguments") {
    struct Call {
        int count = 0;
        uint32_t argument = 0;
        TaskHandle_t task = nullptr;
    } call;
    // Without captures the lambda converts to the plain function pointer that the call takes, so
    // its results have to travel through the context pointer.
    auto function = [](void* context, uint32_t argument) {
        auto* seen = static_cast<Call*>(context);
        seen->count++;
        seen->argument = argument;
        seen->task = xTaskGetCurrentTaskHandle();
    };
    REQUIRE_EQ(xTimerPendFunctionCall(function, &call, 0xabcd, portMAX_DELAY), pdPASS);
    vTaskDelay(1);
    CHECK_EQ(call.count, 1);
    CHECK_EQ(call.argument, 0xabcdu);
    CHECK_EQ(call.task, xTimerGetTimerDaemonTaskHandle());
    BaseType_t woken = pdFALSE;
    // The FromISR form only queues the call and reports in woken that a switch is due. The yield
    // below makes that switch, so the second run can be checked only after it.
    REQUIRE_EQ(xTimerPendFunctionCallFromISR(function, &call, 7, &woken), pdPASS);
    CHECK_EQ(woken, pdTRUE);  // the service task outranks the runner
    portYIELD_FROM_ISR(woken);
    CHECK_EQ(call.count, 2);
    CHECK_EQ(call.argument, 7u);
}

TEST_CASE("commands and pended functions are carried out in queue order") {
    // With the runner above the service task, commands wait in the queue.
    vTaskPrioritySet(nullptr, 5);
    std::vector<std::string> order;
    Expiries expiries;
    TimerHandle_t timer = xTimerCreate("ordered", 5000, pdFALSE, &expiries, Expiries::callback);
    auto note = [](void* context, uint32_t argument) {
        static_cast<std::vector<std::string>*>(context)->push_back("pended " + std::to_string(argument));
    };
    // A wait of 0 on each of these commands: they must fit in the queue at once, since the service
    // task cannot empty it while the runner is above it.
    xTimerPendFunctionCall(note, &order, 1, 0);
    xTimerStart(timer, 0);
    xTimerPendFunctionCall(note, &order, 2, 0);
    CHECK_EQ(xTimerIsTimerActive(timer), pdFALSE);  // not carried out yet
    // Dropping below the service task lets it run at once and empty the queue, so all three
    // commands are done when this call returns.
    vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
    CHECK_EQ(order, std::vector<std::string> {"pended 1", "pended 2"});
    CHECK_EQ(xTimerIsTimerActive(timer), pdTRUE);
    vTaskDelay(6000);
    CHECK_EQ(expiries.ticks.size(), 1u);
    xTimerDelete(timer, portMAX_DELAY);
}

TEST_CASE("a full command queue refuses a command that may not wait") {
    vTaskPrioritySet(nullptr, 5);
    auto nothing = [](void*, uint32_t) {};
    int accepted = 0;
    while (xTimerPendFunctionCall(nothing, nullptr, 0, 0) == pdPASS) accepted++;
    // Nothing leaves the queue while the runner outranks the service task, so each accepted call
    // fills one slot and the first refusal comes at the configured length.
    CHECK_EQ(accepted, configTIMER_QUEUE_LENGTH);
    vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
    // The service task emptied the queue when the priority dropped, so even a call that may not
    // wait finds room again.
    CHECK_EQ(xTimerPendFunctionCall(nothing, nullptr, 0, 0), pdPASS);
}

namespace {

// Timers whose callbacks give the timer service commands of their own.
struct SelfDeleting {
    int fired = 0;
    static void callback(TimerHandle_t timer) {
        static_cast<SelfDeleting*>(pvTimerGetTimerID(timer))->fired++;
        // Given from the service task, which is itself the one that empties the command queue. The
        // ID has to be read before this, while the timer still exists.
        xTimerDelete(timer, portMAX_DELAY);
    }
};

// Starts other timers from its own callback. The handles are only borrowed: their owners must keep
// the timers alive until this one has expired.
struct Starter {
    std::vector<TimerHandle_t> to_start;
    static void callback(TimerHandle_t timer) {
        for (TimerHandle_t other : static_cast<Starter*>(pvTimerGetTimerID(timer))->to_start) {
            xTimerStart(other, portMAX_DELAY);
        }
    }
};

} // namespace

TEST_CASE("timer callbacks that give commands never block the timer service on its own queue") {
    Expiries later;
    // Runs with every subcase and is started only after it, to show that the service task still
    // takes commands. Created before free_before is measured, so it does not upset the heap
    // comparison.
    Timer afterwards("afterwards", 500, false, &later);
    SUBCASE("six one-shot timers deleting themselves at the same tick") {
        SelfDeleting deleting;
        const size_t free_before = xPortGetFreeHeapSize();
        // The runner is above the service task: the starts all wait in the queue.
        vTaskPrioritySet(nullptr, 5);
        // The handles are not kept, since each timer deletes itself when it fires. That the heap
        // returns to free_before shows that all six deletes were carried out.
        for (int i = 0; i < 6; i++) {
            xTimerStart(xTimerCreate("self", 100, pdFALSE, &deleting, SelfDeleting::callback), 0);
        }
        vTaskPrioritySet(nullptr, RUNNER_PRIORITY);
        vTaskDelay(200);
        CHECK_EQ(deleting.fired, 6);
        CHECK_EQ(xPortGetFreeHeapSize(), free_before);
    }
#if NIMBRA_TEST_ON_HOST_RTOS  // on FreeRTOS the service task blocks for ever on its own full queue
    SUBCASE("one callback starting twelve timers") {
        Expiries started;
        // Held by pointer because a Timer deletes its handle when destroyed: if the vector moved
        // Timer objects as it grew, the old copies would delete timers still in use.
        std::vector<std::unique_ptr<Timer>> timers;
        Starter starter;
        for (int i = 0; i < 12; i++) {
            timers.push_back(std::make_unique<Timer>("started", 50, false, &started));
            starter.to_start.push_back(timers.back()->handle);
        }
        TimerHandle_t trigger = xTimerCreate("trigger", 100, pdFALSE, &starter, Starter::callback);
        xTimerStart(trigger, portMAX_DELAY);
        // The trigger fires at 100 and the twelve timers 50 ticks later, at about 150, so 300
        // covers both steps.
        vTaskDelay(300);
        CHECK_EQ(started.ticks.size(), 12u);
        xTimerDelete(trigger, portMAX_DELAY);
    }
#endif
    // Every timer of the system still works.
    xTimerStart(afterwards.handle, portMAX_DELAY);
    vTaskDelay(1000);
    CHECK_EQ(later.ticks.size(), 1u);
}

// Such a period wraps the tick count. Started at tick 100, it ends at 100 + portMAX_DELAY - 10,
// which wraps to 89; compared plainly with the current tick, that would look long past.
TEST_CASE("a period near portMAX_DELAY is a very late expiry, not an immediate one") {
    Expiries expiries;
    for (bool periodic : {false, true}) {
        CAPTURE(periodic);
        Timer timer("far", portMAX_DELAY - 10, periodic, &expiries);
        xTimerStart(timer.handle, portMAX_DELAY);
#if NIMBRA_TEST_ON_HOST_RTOS  // FreeRTOS gives the expiry time wrapped past the top of the tick count
        CHECK_GT(xTimerGetExpiryTime(timer.handle), xTaskGetTickCount());
#endif
        vTaskDelay(1000);
        CHECK(expiries.ticks.empty());
        CHECK_EQ(xTimerIsTimerActive(timer.handle), pdTRUE);
        // Changing the period of a running timer works out a new expiry time, which wraps as well,
        // so the same must hold on this path.
        REQUIRE_EQ(xTimerChangePeriod(timer.handle, portMAX_DELAY - 1, portMAX_DELAY), pdPASS);
        vTaskDelay(1000);
        CHECK(expiries.ticks.empty());
    }
}
