// Event groups: 24 flag bits, and tasks waiting for any or all of a set.
#include "event_group_object.h"

#include "timers.h"

#include <new>

using namespace host_rtos;

namespace {

// The top byte is reserved, as on the device's RTOS.
constexpr EventBits_t CONTROL_BITS = 0xff000000u;

// With bits 0x5 and wanted 0x7, waiting for any is met (0x5 is not zero) but waiting for all is
// not (0x5 differs from 0x7). A wanted of zero would meet "all" at once and "any" never, so the
// public waits assert that it is nonzero.
bool is_met(EventBits_t bits, EventBits_t wanted, bool wait_all) {
    return wait_all ? (bits & wanted) == wanted : (bits & wanted) != 0;
}

// Sets bits and releases the waiters it satisfies; no preemption here.
void set_bits(EventGroupDef_t* group, EventBits_t bits) {
    group->bits |= bits;
    // Clearing is put off until the walk ends, so that every waiter is tested against the same
    // bits. If two tasks wait for 0x1 and the first clears on exit, both are still released.
    EventBits_t to_clear = 0;
    Tcb* task = group->waiters.head;
    while (task != nullptr) {
        // Read before wake(), which takes the task off this list.
        Tcb* next = WaitList::next(task);
        if (is_met(group->bits, task->event_wait_bits, task->event_wait_all)) {
            // The waiter gets its own copy, since the group's bits may be cleared or changed
            // before it runs.
            task->event_result = group->bits;
            task->event_satisfied = true;
            if (task->event_clear_on_exit) to_clear |= task->event_wait_bits;
            wake(task, WakeReason::Event);
        }
        task = next;
    }
    group->bits &= ~to_clear;
}

// Waits (lock held) until the condition is met or the deadline passes.
EventBits_t wait_bits(EventGroupDef_t* group, Tcb* me, EventBits_t wanted, bool clear_on_exit, bool wait_all,
                      TickType_t ticks) {
    // The result is taken before the clearing, so the caller sees the bits that met its condition.
    if (is_met(group->bits, wanted, wait_all)) {
        const EventBits_t result = group->bits;
        if (clear_on_exit) group->bits &= ~wanted;
        return result;
    }
    if (ticks == 0) return group->bits;
    // Computed once for all rounds of the loop, so a suspension in between does not restart the
    // timeout.
    const TickType_t deadline = deadline_after(ticks);
    for (;;) {
        // block() asserts unless the caller is a task of a running scheduler.
        if (me != nullptr) {
            // The request is left in the task's record, where set_bits() reads it. event_satisfied
            // must be false before blocking, or an earlier wait's result would be returned.
            me->event_wait_bits = wanted;
            me->event_wait_all = wait_all;
            me->event_clear_on_exit = clear_on_exit;
            me->event_satisfied = false;
        }
        const WakeReason reason = block(&group->waiters, deadline, WaitKind::EventGroup, group);
        // Tested before anything in the group is touched: vEventGroupDelete may have freed the
        // record by now. After a set, set_bits() has already done the clearing on exit.
        if (me->event_satisfied) return me->event_result;
        if (reason == WakeReason::Timeout) {
            const EventBits_t result = group->bits;
            // Bits may have been set after the timeout woke this task but before it ran;
            // set_bits() no longer found it among the waiters then, so the clearing is done here.
            if (is_met(result, wanted, wait_all) && clear_on_exit) group->bits &= ~wanted;
            return result;
        }
        // Resumed after a suspension: look again.
        if (is_met(group->bits, wanted, wait_all)) {
            const EventBits_t result = group->bits;
            if (clear_on_exit) group->bits &= ~wanted;
            return result;
        }
    }
}

} // namespace

extern "C" EventGroupHandle_t xEventGroupCreate(void) {
    end_if_deleted();  // before anything is allocated
    void* memory = pvPortMalloc(sizeof(EventGroupDef_t));
    if (memory == nullptr) return nullptr;
    // Value initialisation zeroes the record: no bits set, and is_static false, so that
    // vEventGroupDelete frees it.
    return new (memory) EventGroupDef_t {};
}

extern "C" EventBits_t xEventGroupWaitBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToWaitFor,
                                           const BaseType_t xClearOnExit, const BaseType_t xWaitForAllBits,
                                           TickType_t xTicksToWait) {
    configASSERT(xEventGroup != nullptr);
    configASSERT((uxBitsToWaitFor & CONTROL_BITS) == 0);
    configASSERT(uxBitsToWaitFor != 0);
    Tcb* me = enter();
    const EventBits_t result =
        wait_bits(xEventGroup, me, uxBitsToWaitFor, xClearOnExit != pdFALSE, xWaitForAllBits != pdFALSE, xTicksToWait);
    leave();
    return result;
}

extern "C" EventBits_t xEventGroupSetBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet) {
    configASSERT(xEventGroup != nullptr);
    configASSERT((uxBitsToSet & CONTROL_BITS) == 0);
    enter();
    set_bits(xEventGroup, uxBitsToSet);
    // Read after the waiters' clearing: setting 0x1 for a task that clears it on exit returns 0
    // for that bit. Read before preemption, which may let other tasks change the bits.
    const EventBits_t result = xEventGroup->bits;
    preempt_if_needed();
    leave();
    return result;
}

extern "C" EventBits_t xEventGroupClearBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear) {
    configASSERT(xEventGroup != nullptr);
    configASSERT((uxBitsToClear & CONTROL_BITS) == 0);
    enter();
    // The value before clearing is returned. Clearing cannot satisfy a waiter, so no preemption
    // check follows.
    const EventBits_t result = xEventGroup->bits;
    xEventGroup->bits &= ~uxBitsToClear;
    leave();
    return result;
}

extern "C" EventBits_t xEventGroupGetBitsFromISR(EventGroupHandle_t xEventGroup) {
    configASSERT(xEventGroup != nullptr);
    lock();
    const EventBits_t result = xEventGroup->bits;
    unlock();
    return result;
}

extern "C" EventBits_t xEventGroupSync(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                                       const EventBits_t uxBitsToWaitFor, TickType_t xTicksToWait) {
    configASSERT(xEventGroup != nullptr);
    configASSERT(((uxBitsToSet | uxBitsToWaitFor) & CONTROL_BITS) == 0);
    configASSERT(uxBitsToWaitFor != 0);
    Tcb* me = enter();
    // Kept because set_bits() may clear the bits of the rendezvous. With 0x3 set, two tasks
    // waiting for 0x7 and this one adding 0x4, both are released and the group drops to 0; before
    // | 0x4 still gives 0x7, so this task does not wait for its partners again.
    const EventBits_t before = xEventGroup->bits;
    set_bits(xEventGroup, uxBitsToSet);
    EventBits_t result;
    if (((before | uxBitsToSet) & uxBitsToWaitFor) == uxBitsToWaitFor) {
        // This task completes the rendezvous.
        result = before | uxBitsToSet;
        // Needed when no waiter was there to have the bits cleared by set_bits().
        xEventGroup->bits &= ~uxBitsToWaitFor;
        preempt_if_needed();
    } else if (xTicksToWait == 0) {
        result = xEventGroup->bits;
        preempt_if_needed();
    } else {
        // The condition is unmet at this point, so wait_bits() blocks, and that switches tasks
        // without a preemption check.
        result = wait_bits(xEventGroup, me, uxBitsToWaitFor, true, true, xTicksToWait);
    }
    leave();
    return result;
}

// As on FreeRTOS, an interrupt handler does not walk the waiters: the timer
// service task sets or clears the bits in task context.
extern "C" BaseType_t xEventGroupSetBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                                                BaseType_t* pxHigherPriorityTaskWoken) {
    configASSERT(xEventGroup != nullptr);
    configASSERT((uxBitsToSet & CONTROL_BITS) == 0);
    // The result tells whether the request was queued, not that the bits are set. The group must
    // still exist when the timer service task runs the callback.
    return xTimerPendFunctionCallFromISR(vEventGroupSetBitsCallback, xEventGroup, uxBitsToSet,
                                         pxHigherPriorityTaskWoken);
}

extern "C" BaseType_t xEventGroupClearBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear) {
    configASSERT(xEventGroup != nullptr);
    configASSERT((uxBitsToClear & CONTROL_BITS) == 0);
    return xTimerPendFunctionCallFromISR(vEventGroupClearBitsCallback, xEventGroup, uxBitsToClear, nullptr);
}

extern "C" void vEventGroupSetBitsCallback(void* pvEventGroup, uint32_t ulBitsToSet) {
    xEventGroupSetBits(static_cast<EventGroupHandle_t>(pvEventGroup), ulBitsToSet);
}

extern "C" void vEventGroupClearBitsCallback(void* pvEventGroup, uint32_t ulBitsToClear) {
    xEventGroupClearBits(static_cast<EventGroupHandle_t>(pvEventGroup), ulBitsToClear);
}

extern "C" void vEventGroupDelete(EventGroupHandle_t xEventGroup) {
    configASSERT(xEventGroup != nullptr);
    enter();
    // Waiters are released with no bits, as the device's RTOS does.
    while (!xEventGroup->waiters.empty()) {
        Tcb* task = xEventGroup->waiters.head;
        task->event_result = 0;
        // Makes wait_bits() return the zero result without looking at the group, which is freed
        // below before the waiters run.
        task->event_satisfied = true;
        wake(task, WakeReason::ObjectDeleted);
    }
    if (!xEventGroup->is_static) vPortFree(xEventGroup);
    preempt_if_needed();
    leave();
}

extern "C" UBaseType_t uxEventGroupGetNumber(void* xEventGroup) {
    configASSERT(xEventGroup != nullptr);
    lock();
    const UBaseType_t number = static_cast<EventGroupHandle_t>(xEventGroup)->trace_number;
    unlock();
    return number;
}

// The number is only stored for the caller; no event group operation here acts on it.
extern "C" void vEventGroupSetNumber(void* xEventGroup, UBaseType_t uxEventGroupNumber) {
    configASSERT(xEventGroup != nullptr);
    lock();
    static_cast<EventGroupHandle_t>(xEventGroup)->trace_number = uxEventGroupNumber;
    unlock();
}
