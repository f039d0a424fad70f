// Stream and message buffers: a byte ring with one waiting sender and one
// waiting receiver at most. A message is its length (a
// configMESSAGE_BUFFER_LENGTH_TYPE) followed by its bytes, written and read
// whole.
#include "stream_buffer_object.h"

#include <cstring>
#include <new>

using namespace host_rtos;

namespace {

using MessageLength = configMESSAGE_BUFFER_LENGTH_TYPE;
constexpr size_t LENGTH_BYTES = sizeof(MessageLength);

size_t prefix_bytes(const StreamBufferDef_t* buffer) { return buffer->is_message_buffer ? LENGTH_BYTES : 0; }
size_t free_bytes(const StreamBufferDef_t* buffer) { return buffer->capacity - buffer->count; }

void write_ring(StreamBufferDef_t* buffer, const void* data, size_t size) {
    const size_t at = (buffer->read_index + buffer->count) % buffer->capacity;
    const size_t first = size < buffer->capacity - at ? size : buffer->capacity - at;
    memcpy(buffer->storage + at, data, first);
    memcpy(buffer->storage, static_cast<const uint8_t*>(data) + first, size - first);
    buffer->count += size;
}

// Copies size bytes from offset past the first byte held, without taking them.
void peek_ring(const StreamBufferDef_t* buffer, size_t offset, void* data, size_t size) {
    const size_t at = (buffer->read_index + offset) % buffer->capacity;
    const size_t first = size < buffer->capacity - at ? size : buffer->capacity - at;
    memcpy(data, buffer->storage + at, first);
    memcpy(static_cast<uint8_t*>(data) + first, buffer->storage, size - first);
}

void drop_ring(StreamBufferDef_t* buffer, size_t size) {
    buffer->read_index = (buffer->read_index + size) % buffer->capacity;
    buffer->count -= size;
}

// Writes what the buffer takes now: as many bytes as fit, or the whole message
// or nothing. A zero-length message stores nothing, not even its length
// (which no receive could take out), as on FreeRTOS.
size_t write_data(StreamBufferDef_t* buffer, const void* data, size_t size) {
    if (size == 0) return 0;
    if (buffer->is_message_buffer) {
        if (free_bytes(buffer) < LENGTH_BYTES + size) return 0;
        const MessageLength length = static_cast<MessageLength>(size);
        write_ring(buffer, &length, LENGTH_BYTES);
    } else if (size > free_bytes(buffer)) {
        size = free_bytes(buffer);
    }
    if (size > 0) write_ring(buffer, data, size);
    return size;
}

MessageLength next_message_length(const StreamBufferDef_t* buffer) {
    MessageLength length = 0;
    peek_ring(buffer, 0, &length, LENGTH_BYTES);
    return length;
}

// Reads what there is: up to size bytes, or one whole message that fits.
size_t read_data(StreamBufferDef_t* buffer, void* data, size_t size) {
    if (buffer->count <= prefix_bytes(buffer)) return 0;
    if (buffer->is_message_buffer) {
        const size_t length = next_message_length(buffer);
        // Too long for the caller's buffer: it stays for a larger one.
        if (length > size) return 0;
        drop_ring(buffer, LENGTH_BYTES);
        size = length;
    } else if (size > buffer->count) {
        size = buffer->count;
    }
    peek_ring(buffer, 0, data, size);
    drop_ring(buffer, size);
    return size;
}

// After a write: a waiting receiver is woken once the trigger level is reached.
Tcb* wake_receiver_if_triggered(StreamBufferDef_t* buffer, size_t written) {
    if (written == 0 || buffer->count < buffer->trigger_level) return nullptr;
    return wake_first(buffer->receivers, WakeReason::Event);
}

// The woken answer of the FromISR forms; a thread that is not a task also
// lets an idle system see the readied task.
void report_woken(const Tcb* woken, BaseType_t* higher_priority_task_woken) {
    if (woken == nullptr) return;
    const Tcb* running = current_task();
    if (higher_priority_task_woken != nullptr && running != nullptr && woken->priority > running->priority) {
        *higher_priority_task_woken = pdTRUE;
    }
    if (self() == nullptr) preempt_if_needed();
}

// Empties the buffer unless a task waits on it (lock held).
BaseType_t reset(StreamBufferDef_t* buffer) {
    if (!buffer->senders.empty() || !buffer->receivers.empty()) return pdFAIL;
    buffer->count = 0;
    buffer->read_index = 0;
    return pdPASS;
}

size_t send(StreamBufferDef_t* buffer, const void* data, size_t size, TickType_t ticks) {
    enter();
    size_t required = size + prefix_bytes(buffer);
    if (required > buffer->capacity) {
        // A message that can never fit is not waited for; a longer stream
        // waits for a buffer with all of its room free.
        if (buffer->is_message_buffer) ticks = 0;
        required = buffer->capacity;
    }
    if (ticks != 0 && free_bytes(buffer) < required) {
        const TickType_t deadline = deadline_after(ticks);
        while (free_bytes(buffer) < required) {
            // One writer: a second task waiting to send is a misuse, as on FreeRTOS.
            HOST_RTOS_ASSERT_LOCKED(buffer->senders.empty());
            const WakeReason reason = block(&buffer->senders, deadline, WaitKind::StreamSend, buffer);
            if (reason == WakeReason::ObjectDeleted) {
                leave();
                return 0;
            }
            if (reason == WakeReason::Timeout) break;
        }
    }
    const size_t written = write_data(buffer, data, size);
    if (wake_receiver_if_triggered(buffer, written) != nullptr) preempt_if_needed();
    leave();
    return written;
}

size_t receive(StreamBufferDef_t* buffer, void* data, size_t size, TickType_t ticks) {
    enter();
    // A single wait: woken by a send that reaches the trigger level, or by
    // time, the receiver takes what there is.
    if (ticks != 0 && buffer->count <= prefix_bytes(buffer)) {
        // One reader: a second task waiting to receive is a misuse, as on FreeRTOS.
        HOST_RTOS_ASSERT_LOCKED(buffer->receivers.empty());
        const WakeReason reason =
            block(&buffer->receivers, deadline_after(ticks), WaitKind::StreamReceive, buffer);
        if (reason == WakeReason::ObjectDeleted) {
            leave();
            return 0;
        }
    }
    const size_t received = read_data(buffer, data, size);
    if (received > 0 && wake_first(buffer->senders, WakeReason::Event) != nullptr) preempt_if_needed();
    leave();
    return received;
}

} // namespace

namespace host_rtos {

StreamBufferDef_t* construct_stream_buffer(void* record, uint8_t* storage, size_t size, size_t trigger_level,
                                           bool is_message_buffer, bool is_static) {
    configASSERT(size > 0);
    configASSERT(!is_message_buffer || size > LENGTH_BYTES);
    if (is_message_buffer || trigger_level == 0) trigger_level = 1;
    configASSERT(trigger_level <= size);
    auto* buffer = new (record) StreamBufferDef_t {};
    buffer->storage = storage;
    // As on FreeRTOS, a buffer over storage the application gives holds one
    // byte less than that storage (its ring keeps one byte free); a buffer
    // from the heap holds the size asked for.
    buffer->capacity = is_static ? size - 1 : size;
    buffer->trigger_level = trigger_level;
    buffer->is_message_buffer = is_message_buffer;
    buffer->is_static = is_static;
    return buffer;
}

} // namespace host_rtos

extern "C" StreamBufferHandle_t xStreamBufferGenericCreate(size_t xBufferSizeBytes, size_t xTriggerLevelBytes,
                                                           BaseType_t xIsMessageBuffer) {
    end_if_deleted();  // before anything is allocated
    if (xBufferSizeBytes > static_cast<size_t>(-1) - sizeof(StreamBufferDef_t)) return nullptr;
    void* memory = pvPortMalloc(sizeof(StreamBufferDef_t) + xBufferSizeBytes);
    if (memory == nullptr) return nullptr;
    return construct_stream_buffer(memory, static_cast<uint8_t*>(memory) + sizeof(StreamBufferDef_t),
                                   xBufferSizeBytes, xTriggerLevelBytes, xIsMessageBuffer != pdFALSE, false);
}

extern "C" size_t xStreamBufferSend(StreamBufferHandle_t xStreamBuffer, const void* pvTxData,
                                    size_t xDataLengthBytes, TickType_t xTicksToWait) {
    configASSERT(xStreamBuffer != nullptr);
    configASSERT(pvTxData != nullptr || xDataLengthBytes == 0);
    return send(xStreamBuffer, pvTxData, xDataLengthBytes, xTicksToWait);
}

extern "C" size_t xStreamBufferSendFromISR(StreamBufferHandle_t xStreamBuffer, const void* pvTxData,
                                           size_t xDataLengthBytes, BaseType_t* const pxHigherPriorityTaskWoken) {
    configASSERT(xStreamBuffer != nullptr);
    configASSERT(pvTxData != nullptr || xDataLengthBytes == 0);
    lock();  // no task switch here, as in an interrupt handler
    const size_t written = write_data(xStreamBuffer, pvTxData, xDataLengthBytes);
    report_woken(wake_receiver_if_triggered(xStreamBuffer, written), pxHigherPriorityTaskWoken);
    unlock();
    return written;
}

extern "C" size_t xStreamBufferReceive(StreamBufferHandle_t xStreamBuffer, void* pvRxData,
                                       size_t xBufferLengthBytes, TickType_t xTicksToWait) {
    configASSERT(xStreamBuffer != nullptr);
    configASSERT(pvRxData != nullptr || xBufferLengthBytes == 0);
    return receive(xStreamBuffer, pvRxData, xBufferLengthBytes, xTicksToWait);
}

extern "C" size_t xStreamBufferReceiveFromISR(StreamBufferHandle_t xStreamBuffer, void* pvRxData,
                                              size_t xBufferLengthBytes, BaseType_t* const pxHigherPriorityTaskWoken) {
    configASSERT(xStreamBuffer != nullptr);
    configASSERT(pvRxData != nullptr || xBufferLengthBytes == 0);
    lock();  // no task switch here, as in an interrupt handler
    const size_t received = read_data(xStreamBuffer, pvRxData, xBufferLengthBytes);
    if (received > 0) report_woken(wake_first(xStreamBuffer->senders, WakeReason::Event), pxHigherPriorityTaskWoken);
    unlock();
    return received;
}

extern "C" void vStreamBufferDelete(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    enter();
    // A task still waiting gives up with 0 bytes and never touches the buffer again.
    wake_all(xStreamBuffer->senders, WakeReason::ObjectDeleted);
    wake_all(xStreamBuffer->receivers, WakeReason::ObjectDeleted);
    if (!xStreamBuffer->is_static) vPortFree(xStreamBuffer);
    preempt_if_needed();
    leave();
}

extern "C" BaseType_t xStreamBufferIsFull(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    enter();
    const bool is_full = free_bytes(xStreamBuffer) <= prefix_bytes(xStreamBuffer);
    leave();
    return is_full ? pdTRUE : pdFALSE;
}

extern "C" BaseType_t xStreamBufferIsEmpty(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    enter();
    const bool is_empty = xStreamBuffer->count == 0;
    leave();
    return is_empty ? pdTRUE : pdFALSE;
}

extern "C" BaseType_t xStreamBufferReset(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    enter();
    const BaseType_t result = reset(xStreamBuffer);
    leave();
    return result;
}

extern "C" BaseType_t xStreamBufferResetFromISR(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    lock();  // no task switch here, as in an interrupt handler
    const BaseType_t result = reset(xStreamBuffer);
    unlock();
    return result;
}

extern "C" size_t xStreamBufferSpacesAvailable(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    enter();
    const size_t spaces = free_bytes(xStreamBuffer);
    leave();
    return spaces;
}

extern "C" size_t xStreamBufferBytesAvailable(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    enter();
    const size_t bytes = xStreamBuffer->count;
    leave();
    return bytes;
}

extern "C" BaseType_t xStreamBufferSetTriggerLevel(StreamBufferHandle_t xStreamBuffer, size_t xTriggerLevel) {
    configASSERT(xStreamBuffer != nullptr);
    if (xTriggerLevel == 0) xTriggerLevel = 1;
    enter();
    BaseType_t result = pdFALSE;
    if (xTriggerLevel <= xStreamBuffer->capacity) {
        xStreamBuffer->trigger_level = xTriggerLevel;
        result = pdTRUE;
    }
    leave();
    return result;
}

extern "C" size_t xStreamBufferNextMessageLengthBytes(StreamBufferHandle_t xStreamBuffer) {
    configASSERT(xStreamBuffer != nullptr);
    enter();
    size_t length = 0;
    if (xStreamBuffer->is_message_buffer && xStreamBuffer->count > LENGTH_BYTES) {
        length = next_message_length(xStreamBuffer);
    }
    leave();
    return length;
}

extern "C" BaseType_t xStreamBufferSendCompletedFromISR(StreamBufferHandle_t xStreamBuffer,
                                                        BaseType_t* pxHigherPriorityTaskWoken) {
    configASSERT(xStreamBuffer != nullptr);
    lock();  // no task switch here, as in an interrupt handler
    Tcb* woken = wake_first(xStreamBuffer->receivers, WakeReason::Event);
    report_woken(woken, pxHigherPriorityTaskWoken);
    unlock();
    return woken != nullptr ? pdTRUE : pdFALSE;
}

extern "C" BaseType_t xStreamBufferReceiveCompletedFromISR(StreamBufferHandle_t xStreamBuffer,
                                                           BaseType_t* pxHigherPriorityTaskWoken) {
    configASSERT(xStreamBuffer != nullptr);
    lock();  // no task switch here, as in an interrupt handler
    Tcb* woken = wake_first(xStreamBuffer->senders, WakeReason::Event);
    report_woken(woken, pxHigherPriorityTaskWoken);
    unlock();
    return woken != nullptr ? pdTRUE : pdFALSE;
}
