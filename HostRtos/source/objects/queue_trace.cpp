// Queue queries of the trace facility: the type and an application's number.
#include "queue_object.h"

using namespace host_rtos;

extern "C" uint8_t ucQueueGetQueueType(QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    end_if_deleted();
    return xQueue->type;  // fixed at creation
}

extern "C" UBaseType_t uxQueueGetQueueNumber(QueueHandle_t xQueue) {
    configASSERT(xQueue != nullptr);
    lock();
    const UBaseType_t number = xQueue->trace_number;
    unlock();
    return number;
}

extern "C" void vQueueSetQueueNumber(QueueHandle_t xQueue, UBaseType_t uxQueueNumber) {
    configASSERT(xQueue != nullptr);
    lock();
    xQueue->trace_number = uxQueueNumber;
    unlock();
}
