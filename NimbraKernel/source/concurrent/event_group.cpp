/*
 * Wraps the FreeRTOS event group calls in status codes; only the wait can fail, judging success
 * from the bits the kernel returns.
 */
#include "nimbra/concurrent/event_group.h"

error_t event_group_set(EventGroupHandle_t eventGroup, uint32_t flags) {
    (void)xEventGroupSetBits(eventGroup, flags);
    return ERROR_NONE;
}

error_t event_group_clear(EventGroupHandle_t eventGroup, uint32_t flags) {
    (void)xEventGroupClearBits(eventGroup, flags);
    return ERROR_NONE;
}

uint32_t event_group_get(EventGroupHandle_t eventGroup) {
    return xEventGroupGetBits(eventGroup);
}

error_t event_group_wait(EventGroupHandle_t eventGroup, uint32_t flags, bool awaitAll, bool clearOnExit,
                         uint32_t* outFlags, TickType_t timeout) {
    const EventBits_t bits = xEventGroupWaitBits(eventGroup, flags, clearOnExit ? pdTRUE : pdFALSE,
                                                 awaitAll ? pdTRUE : pdFALSE, timeout);
    // Bits outside the request are masked off first: awaiting all of 3 with 5 set leaves 1, giving
    // ERROR_RESOURCE; with 4 set, 0 gives ERROR_TIMEOUT.
    const uint32_t matched = bits & flags;
    const bool failed = awaitAll ? matched != flags : matched == 0;
    if (failed) {
        // Some of the flags but not all of them: the wait is not a plain timeout.
        return matched == 0 ? ERROR_TIMEOUT : ERROR_RESOURCE;
    }
    // Receives the whole group value, unrequested bits included; a failed wait leaves it
    // untouched.
    if (outFlags != nullptr) {
        *outFlags = bits;
    }
    return ERROR_NONE;
}
