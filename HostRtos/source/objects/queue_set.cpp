// Queue sets: a queue of member handles. Every item that arrives in a member
// adds the member's handle to its set, so a task waiting on the set learns
// which member has something for it.
#include "queue_object.h"

namespace host_rtos {

void announce_item(QueueDefinition* queue, bool count_grew) {
    QueueDefinition* set = queue->set;
    if (set == nullptr) {
        wake_first(queue->receivers, WakeReason::Event);
        return;
    }
    // An overwritten item leaves the count as it was: the set has heard of it already.
    if (!count_grew) return;
    // A set shorter than its members' lengths together is a misuse, as on FreeRTOS.
    HOST_RTOS_ASSERT_LOCKED(set->count < set->length);
    copy_in(set, &queue, queueSEND_TO_BACK);
    // Sets do not nest: a set in a set is not announced further, as on FreeRTOS.
    wake_first(set->receivers, WakeReason::Event);
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" QueueSetHandle_t xQueueCreateSet(const UBaseType_t uxEventQueueLength) {
    configASSERT(uxEventQueueLength > 0);
    end_if_deleted();  // before anything is allocated
    return create_queue(uxEventQueueLength, sizeof(QueueSetMemberHandle_t), queueQUEUE_TYPE_SET);
}

extern "C" BaseType_t xQueueAddToSet(QueueSetMemberHandle_t xQueueOrSemaphore, QueueSetHandle_t xQueueSet) {
    configASSERT(xQueueOrSemaphore != nullptr);
    configASSERT(xQueueSet != nullptr);
    enter();
    BaseType_t result = pdFAIL;
    // Only an empty queue can join: items already there would never be announced.
    if (xQueueOrSemaphore->set == nullptr && xQueueOrSemaphore->count == 0) {
        xQueueOrSemaphore->set = xQueueSet;
        result = pdPASS;
    }
    leave();
    return result;
}

extern "C" BaseType_t xQueueRemoveFromSet(QueueSetMemberHandle_t xQueueOrSemaphore, QueueSetHandle_t xQueueSet) {
    configASSERT(xQueueOrSemaphore != nullptr);
    enter();
    BaseType_t result = pdFAIL;
    // As on FreeRTOS, the set given is compared with the member's own: a
    // member of a set is not in NULL (pdFAIL); a queue in no set "leaves"
    // NULL with pdPASS, changing nothing. A member with items would leave stale handles in the set.
    if (xQueueOrSemaphore->set == xQueueSet && xQueueOrSemaphore->count == 0) {
        xQueueOrSemaphore->set = nullptr;
        result = pdPASS;
    }
    leave();
    return result;
}

extern "C" QueueSetMemberHandle_t xQueueSelectFromSet(QueueSetHandle_t xQueueSet, const TickType_t xTicksToWait) {
    QueueSetMemberHandle_t member = nullptr;
    (void)xQueueReceive(xQueueSet, &member, xTicksToWait);
    return member;
}

extern "C" QueueSetMemberHandle_t xQueueSelectFromSetFromISR(QueueSetHandle_t xQueueSet) {
    QueueSetMemberHandle_t member = nullptr;
    (void)xQueueReceiveFromISR(xQueueSet, &member, nullptr);
    return member;
}
