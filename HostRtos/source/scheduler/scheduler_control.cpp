// Starting and ending the scheduler, holding it, the tick count and the port
// hooks of portmacro.h.
#include "clock.h"
#include "handover.h"
#include "scheduler.h"

#include <pthread.h>

using namespace host_rtos;

namespace {

// Masking interrupts. Critical sections of tasks and of the threads that
// stand in for interrupts exclude each other through this lock (recursive:
// sections nest); a task's section also holds the scheduler, so that no task
// switch happens inside it. A plain thread's section does not hold the
// scheduler: tasks blocked meanwhile stay blocked and may wake, as they do
// while an interrupt handler runs. The calling thread is marked as running
// RTOS code while it takes or holds the lock so that no preemption parks it
// with the lock taken.
pthread_mutex_t interrupt_mask = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
// How often the calling thread holds it.
thread_local int thread_mask_depth = 0;

} // namespace

extern "C" void vTaskStartScheduler(void) {
    configASSERT(!scheduler_started());
    // The scheduler runs in a thread of its own, never inside a task.
    configASSERT(self() == nullptr);
    TaskHandle_t idle = nullptr;
    const BaseType_t result = xTaskCreate(idle_main, "IDLE", configMINIMAL_STACK_SIZE, nullptr, tskIDLE_PRIORITY, &idle);
    configASSERT(result == pdPASS);
    start_timer_service();
    start_scheduler(idle);
}

extern "C" void vTaskEndScheduler(void) { end_scheduler(); }

// A task's reading of the clock is an RTOS call like any other: a task of
// higher priority whose time has come runs first. Other threads read the clock
// without the lock.
extern "C" TickType_t xTaskGetTickCount(void) {
    if (self() != nullptr && scheduler_running()) {
        enter();
        leave();
    }
    return clock_now();
}

extern "C" TickType_t xTaskGetTickCountFromISR(void) {
    end_if_deleted();
    return clock_now();
}

extern "C" BaseType_t xTaskGetSchedulerState(void) {
    lock();
    BaseType_t result = taskSCHEDULER_RUNNING;
    if (!scheduler_running()) {
        result = taskSCHEDULER_NOT_STARTED;
    } else if (scheduler_suspended_all()) {
        result = taskSCHEDULER_SUSPENDED;
    }
    unlock();
    return result;
}

namespace {

// Counts what the calling task holds open, so that its end can release it.
void count_open_hold(int holds, int suspend_alls) {
    Tcb* me = self();
    if (me == nullptr) return;
    // A section opened by another thread is not the task's to release.
    if (me->open_holds + holds >= 0) me->open_holds += holds;
    if (me->open_suspend_alls + suspend_alls >= 0) me->open_suspend_alls += suspend_alls;
}

} // namespace

extern "C" void vTaskSuspendAll(void) {
    lock();
    hold_scheduler();
    set_suspend_all(1);
    count_open_hold(1, 1);
    unlock();
}

extern "C" BaseType_t xTaskResumeAll(void) {
    lock();
    HOST_RTOS_ASSERT_LOCKED(scheduler_suspended_all());
    set_suspend_all(-1);
    count_open_hold(-1, -1);
    const bool has_yielded = release_scheduler();
    unlock();
    return has_yielded ? pdTRUE : pdFALSE;
}

extern "C" void vPortEnterCritical(void) {
    enter_rtos_code();
    pthread_mutex_lock(&interrupt_mask);
    thread_mask_depth++;
    if (self() == nullptr) return;
    lock();  // a task deleted meanwhile ends here; its end releases the mask
    hold_scheduler();
    count_open_hold(1, 0);
    unlock();
}

extern "C" void vPortExitCritical(void) {
    // The mask first: the release may switch to another task.
    thread_mask_depth--;
    pthread_mutex_unlock(&interrupt_mask);
    leave_rtos_code();
    if (self() == nullptr) return;
    lock();
    HOST_RTOS_ASSERT_LOCKED(scheduler_held());
    count_open_hold(-1, 0);
    release_scheduler();
    unlock();
}

namespace host_rtos {

void release_interrupt_mask_of_thread() {
    while (thread_mask_depth > 0) {
        thread_mask_depth--;
        pthread_mutex_unlock(&interrupt_mask);
    }
    leave_all_rtos_code();
}

} // namespace host_rtos

extern "C" UBaseType_t uxPortSetInterruptMask(void) {
    vPortEnterCritical();
    return 0;
}

extern "C" void vPortClearInterruptMask(UBaseType_t uxSavedMask) {
    (void)uxSavedMask;
    vPortExitCritical();
}

extern "C" void vPortYield(void) {
    enter();
    yield_to_equals();
    leave();
}
