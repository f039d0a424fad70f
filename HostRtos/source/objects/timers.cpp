// Software timers and the timer service task "Tmr Svc".
//
// Commands reach the service task through a real queue ("TmrQ"). The service
// task keeps the active timers in expiry order; it runs the callback of one
// due timer, then carries out the commands queued meanwhile, and so on; with
// no timer due it waits on the queue until the next expiry. A command that
// the service task gives itself (from a callback or a pended function) never
// waits for room in its own queue: when the queue is full it is carried out
// at once, since nobody else could ever make room.
// Timer records are changed only with the scheduler lock held, and their
// callbacks run without it.
#include "timers.h"

#include "clock.h"
#include "object_construction.h"
#include "queue_object.h"
#include "schedule_explorer.h"
#include "trace.h"

#include <new>

using namespace host_rtos;

struct tmrTimerControl {
    ListLink<tmrTimerControl> active_link;
    const char* name;
    TickType_t period;
    bool is_auto_reload;
    bool is_active;
    TickType_t expiry;
    void* id;
    TimerCallbackFunction_t callback;
    bool is_static;  // the record belongs to the application
    UBaseType_t trace_number;  // vTimerSetTimerNumber
};

namespace {

using ActiveList = IntrusiveList<tmrTimerControl, &tmrTimerControl::active_link>;

struct TimerCommand {
    BaseType_t command;
    TickType_t value;
    tmrTimerControl* timer;
    PendedFunction_t function;
    void* parameter1;
    uint32_t parameter2;
};

QueueDefinition* command_queue = nullptr;
TaskHandle_t service_task = nullptr;
constinit ActiveList active_timers {};

// Creates the command queue on first need (lock held).
bool ensure_command_queue() {
    if (command_queue == nullptr) {
        command_queue = create_queue(configTIMER_QUEUE_LENGTH, sizeof(TimerCommand), queueQUEUE_TYPE_BASE);
        if (command_queue != nullptr) register_queue(command_queue, "TmrQ");
    }
    return command_queue != nullptr;
}

QueueHandle_t get_command_queue() {
    lock();
    ensure_command_queue();
    QueueHandle_t queue = command_queue;
    unlock();
    return queue;
}

// from + ticks, kept below portMAX_DELAY like the deadlines of tasks: a
// period near portMAX_DELAY is a timer that expires very late, never at once.
TickType_t expiry_after(TickType_t from, TickType_t ticks) {
    return ticks >= portMAX_DELAY - 1 - from ? portMAX_DELAY - 1 : from + ticks;
}

// Arms a timer to expire at the given tick (lock held); equal expiries keep
// their order, or under a schedule seed take the order it chooses.
void arm(tmrTimerControl* timer, TickType_t expiry) {
    if (ActiveList::contains(timer)) active_timers.remove(timer);
    timer->expiry = expiry;
    timer->is_active = true;
    tmrTimerControl* position = active_timers.head;
    while (position != nullptr && position->expiry < expiry) position = ActiveList::next(position);
    while (position != nullptr && position->expiry == expiry && timer_goes_after_equal()) {
        position = ActiveList::next(position);
    }
    active_timers.insert_before(position, timer);
}

void disarm(tmrTimerControl* timer) {
    if (ActiveList::contains(timer)) active_timers.remove(timer);
    timer->is_active = false;
}

// Runs the callback of the first due timer; false when none is due. A
// periodic timer re-arms from its expiry time, so it does not drift.
bool run_due_timer() {
    lock();
    tmrTimerControl* timer = active_timers.head;
    if (timer == nullptr || timer->expiry > clock_now()) {
        unlock();
        return false;
    }
    if (timer->is_auto_reload) {
        arm(timer, expiry_after(timer->expiry, timer->period));
    } else {
        disarm(timer);
    }
    const TimerCallbackFunction_t callback = timer->callback;
    const bool is_traced = tracing();
    const char* name = timer->name;
    if (is_traced) trace_timer_callback(name, true);
    unlock();
    callback(timer);
    if (is_traced) {
        lock();
        if (tracing()) trace_timer_callback(name, false);
        unlock();
    }
    return true;
}

void process_command(const TimerCommand& message) {
    tmrTimerControl* timer = message.timer;
    switch (message.command) {
        case tmrCOMMAND_EXECUTE_CALLBACK:
        case tmrCOMMAND_EXECUTE_CALLBACK_FROM_ISR:
            message.function(message.parameter1, message.parameter2);
            return;
        case tmrCOMMAND_START:
        case tmrCOMMAND_START_FROM_ISR:
        case tmrCOMMAND_RESET:
        case tmrCOMMAND_RESET_FROM_ISR:
        case tmrCOMMAND_START_DONT_TRACE:
            // Counted from the moment the command was given; an expiry
            // already passed makes the timer due at once.
            lock();
            arm(timer, expiry_after(message.value, timer->period));
            unlock();
            return;
        case tmrCOMMAND_STOP:
        case tmrCOMMAND_STOP_FROM_ISR:
            lock();
            disarm(timer);
            unlock();
            return;
        case tmrCOMMAND_CHANGE_PERIOD:
        case tmrCOMMAND_CHANGE_PERIOD_FROM_ISR:
            configASSERT(message.value > 0);
            lock();
            timer->period = message.value;
            arm(timer, expiry_after(clock_now(), message.value));
            unlock();
            return;
        case tmrCOMMAND_DELETE:
            lock();
            disarm(timer);
            unlock();
            if (!timer->is_static) vPortFree(timer);
            return;
        default: configASSERT(0);
    }
}

// The tick of the next expiry, or portMAX_DELAY. An absolute tick: a wait
// computed as a span would be late by whatever time passes before it begins
// (a tick landing on the way into the wait).
TickType_t next_expiry() {
    lock();
    const TickType_t expiry = active_timers.empty() ? portMAX_DELAY : active_timers.head->expiry;
    unlock();
    return expiry;
}

void timer_service_main(void*) {
    TimerCommand message;
    for (;;) {
        const bool has_run = run_due_timer();
        // Commands given by the callback (and by anyone meanwhile) come next,
        // before the next due timer, so that they cannot pile up.
        if (has_run || receive_until(command_queue, &message, next_expiry()) == pdPASS) {
            if (!has_run) process_command(message);
            while (xQueueReceive(command_queue, &message, 0) == pdPASS) process_command(message);
        }
    }
}

BaseType_t send_command(const TimerCommand& message, BaseType_t* woken, TickType_t ticks) {
    QueueHandle_t queue = get_command_queue();
    if (queue == nullptr) return pdFAIL;
    if (message.command >= tmrFIRST_FROM_ISR_COMMAND || message.command == tmrCOMMAND_EXECUTE_CALLBACK_FROM_ISR) {
        return xQueueSendToBackFromISR(queue, &message, woken);
    }
    if (service_task != nullptr && xTaskGetCurrentTaskHandle() == service_task) {
        if (xQueueSendToBack(queue, &message, 0) != pdPASS) process_command(message);
        return pdPASS;
    }
    // Without a running scheduler nobody could make room: never wait then.
    const TickType_t wait = xTaskGetSchedulerState() == taskSCHEDULER_RUNNING ? ticks : 0;
    return xQueueSendToBack(queue, &message, wait);
}

} // namespace

const Tcb* host_rtos::timer_service() { return service_task; }

namespace host_rtos {

void start_timer_service() {
    configASSERT(get_command_queue() != nullptr);
    const BaseType_t result = xTaskCreate(timer_service_main, "Tmr Svc", configTIMER_TASK_STACK_DEPTH, nullptr,
                                          configTIMER_TASK_PRIORITY, &service_task);
    configASSERT(result == pdPASS);
}

TimerHandle_t construct_timer(void* record, bool is_static, const char* name, TickType_t period,
                              BaseType_t auto_reload, void* id, TimerCallbackFunction_t callback) {
    static_assert(sizeof(StaticTimer_t) >= sizeof(tmrTimerControl), "StaticTimer_t too small");
    static_assert(alignof(StaticTimer_t) >= alignof(tmrTimerControl), "StaticTimer_t under-aligned");
    if (get_command_queue() == nullptr) return nullptr;
    auto* timer = new (record) tmrTimerControl {};
    timer->name = name;
    timer->period = period;
    timer->is_auto_reload = auto_reload != pdFALSE;
    timer->id = id;
    timer->callback = callback;
    timer->is_static = is_static;
    return timer;
}

} // namespace host_rtos

extern "C" TimerHandle_t xTimerCreate(const char* const pcTimerName, const TickType_t xTimerPeriodInTicks,
                                      const BaseType_t xAutoReload, void* const pvTimerID,
                                      TimerCallbackFunction_t pxCallbackFunction) {
    configASSERT(xTimerPeriodInTicks > 0);
    end_if_deleted();  // before anything is allocated
    // The command queue comes first: a timer is never left without one.
    if (get_command_queue() == nullptr) return nullptr;
    void* memory = pvPortMalloc(sizeof(tmrTimerControl));
    if (memory == nullptr) return nullptr;
    return construct_timer(memory, false, pcTimerName, xTimerPeriodInTicks, xAutoReload, pvTimerID,
                           pxCallbackFunction);
}

extern "C" BaseType_t xTimerGenericCommand(TimerHandle_t xTimer, const BaseType_t xCommandID,
                                           const TickType_t xOptionalValue,
                                           BaseType_t* const pxHigherPriorityTaskWoken, const TickType_t xTicksToWait) {
    // FreeRTOS refuses a command to no timer with pdFAIL rather than asserting.
    if (xTimer == nullptr) return pdFAIL;
    TimerCommand message {};
    message.command = xCommandID;
    message.value = xOptionalValue;
    message.timer = xTimer;
    return send_command(message, pxHigherPriorityTaskWoken, xTicksToWait);
}

extern "C" BaseType_t xTimerPendFunctionCall(PendedFunction_t xFunctionToPend, void* pvParameter1,
                                             uint32_t ulParameter2, TickType_t xTicksToWait) {
    configASSERT(xFunctionToPend != nullptr);
    TimerCommand message {};
    message.command = tmrCOMMAND_EXECUTE_CALLBACK;
    message.function = xFunctionToPend;
    message.parameter1 = pvParameter1;
    message.parameter2 = ulParameter2;
    return send_command(message, nullptr, xTicksToWait);
}

extern "C" BaseType_t xTimerPendFunctionCallFromISR(PendedFunction_t xFunctionToPend, void* pvParameter1,
                                                    uint32_t ulParameter2, BaseType_t* pxHigherPriorityTaskWoken) {
    configASSERT(xFunctionToPend != nullptr);
    TimerCommand message {};
    message.command = tmrCOMMAND_EXECUTE_CALLBACK_FROM_ISR;
    message.function = xFunctionToPend;
    message.parameter1 = pvParameter1;
    message.parameter2 = ulParameter2;
    return send_command(message, pxHigherPriorityTaskWoken, 0);
}

extern "C" BaseType_t xTimerIsTimerActive(TimerHandle_t xTimer) {
    configASSERT(xTimer != nullptr);
    lock();
    const bool is_active = xTimer->is_active;
    unlock();
    return is_active ? pdTRUE : pdFALSE;
}

extern "C" TickType_t xTimerGetExpiryTime(TimerHandle_t xTimer) {
    configASSERT(xTimer != nullptr);
    lock();
    const TickType_t expiry = xTimer->expiry;
    unlock();
    return expiry;
}

extern "C" TickType_t xTimerGetPeriod(TimerHandle_t xTimer) {
    configASSERT(xTimer != nullptr);
    lock();
    const TickType_t period = xTimer->period;
    unlock();
    return period;
}

extern "C" const char* pcTimerGetName(TimerHandle_t xTimer) {
    configASSERT(xTimer != nullptr);
    end_if_deleted();
    return xTimer->name;
}

extern "C" void* pvTimerGetTimerID(const TimerHandle_t xTimer) {
    configASSERT(xTimer != nullptr);
    lock();
    void* id = xTimer->id;
    unlock();
    return id;
}

extern "C" void vTimerSetTimerID(TimerHandle_t xTimer, void* pvNewID) {
    configASSERT(xTimer != nullptr);
    lock();
    xTimer->id = pvNewID;
    unlock();
}

extern "C" void vTimerSetReloadMode(TimerHandle_t xTimer, const BaseType_t xAutoReload) {
    configASSERT(xTimer != nullptr);
    lock();
    xTimer->is_auto_reload = xAutoReload != pdFALSE;
    unlock();
}

extern "C" BaseType_t xTimerGetReloadMode(TimerHandle_t xTimer) {
    configASSERT(xTimer != nullptr);
    lock();
    const bool is_auto_reload = xTimer->is_auto_reload;
    unlock();
    return is_auto_reload ? pdTRUE : pdFALSE;
}

extern "C" UBaseType_t uxTimerGetReloadMode(TimerHandle_t xTimer) {
    return static_cast<UBaseType_t>(xTimerGetReloadMode(xTimer));
}

extern "C" TaskHandle_t xTimerGetTimerDaemonTaskHandle(void) {
    lock();
    TaskHandle_t task = service_task;
    unlock();
    return task;
}

extern "C" UBaseType_t uxTimerGetTimerNumber(TimerHandle_t xTimer) {
    configASSERT(xTimer != nullptr);
    lock();
    const UBaseType_t number = xTimer->trace_number;
    unlock();
    return number;
}

extern "C" void vTimerSetTimerNumber(TimerHandle_t xTimer, UBaseType_t uxTimerNumber) {
    configASSERT(xTimer != nullptr);
    lock();
    xTimer->trace_number = uxTimerNumber;
    unlock();
}
