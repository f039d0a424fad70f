/*
 * Stream buffers of the host RTOS (FreeRTOS stream buffer API): bytes copied
 * in and out of a ring, from tasks or interrupts, with blocking on both ends.
 * Message buffers (message_buffer.h) are stream buffers that keep whole
 * messages, each behind a length of sizeof(configMESSAGE_BUFFER_LENGTH_TYPE)
 * bytes.
 *
 * As on FreeRTOS, a buffer has one writer and one reader: at most one task may
 * wait to send and one to receive at a time (a second fails the assertion).
 * A receiver waiting on an empty buffer is woken once the buffer holds at
 * least its trigger level of bytes (or its time is up); it then takes what
 * there is. Waits do not use the task's notifications.
 */
#ifndef STREAM_BUFFER_H
#define STREAM_BUFFER_H

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StreamBufferDef_t* StreamBufferHandle_t;

/* The kinds of buffer the generic creation functions make (the batching
 * buffer is not provided). */
#define sbTYPE_STREAM_BUFFER ((BaseType_t)0)
#define sbTYPE_MESSAGE_BUFFER ((BaseType_t)1)

/*
 * Creates a buffer that holds xBufferSizeBytes bytes (not 0). A trigger level
 * of 0 counts as 1; one above the size fails the assertion. For a message
 * buffer the size must exceed the length prefix (asserted) and the trigger
 * level is 1. Returns NULL when the RTOS heap cannot hold it.
 */
StreamBufferHandle_t xStreamBufferGenericCreate(size_t xBufferSizeBytes, size_t xTriggerLevelBytes,
                                                BaseType_t xIsMessageBuffer);
/*
 * As xStreamBufferGenericCreate in memory owned by the caller:
 * pucStreamBufferStorageArea of at least xBufferSizeBytes bytes (FreeRTOS asks
 * for one more; that is accepted) and *pxStaticStreamBuffer. Both must not be
 * NULL (asserted).
 */
StreamBufferHandle_t xStreamBufferGenericCreateStatic(size_t xBufferSizeBytes, size_t xTriggerLevelBytes,
                                                      BaseType_t xIsMessageBuffer,
                                                      uint8_t* const pucStreamBufferStorageArea,
                                                      StaticStreamBuffer_t* const pxStaticStreamBuffer);
#define xStreamBufferCreate(xBufferSizeBytes, xTriggerLevelBytes) \
    xStreamBufferGenericCreate((xBufferSizeBytes), (xTriggerLevelBytes), pdFALSE)
#define xStreamBufferCreateStatic(xBufferSizeBytes, xTriggerLevelBytes, pucStreamBufferStorageArea,           \
                                  pxStaticStreamBuffer)                                                        \
    xStreamBufferGenericCreateStatic((xBufferSizeBytes), (xTriggerLevelBytes), pdFALSE,                        \
                                     (pucStreamBufferStorageArea), (pxStaticStreamBuffer))

/*
 * Copies bytes in, waiting up to xTicksToWait for room for all of them (for
 * as many as the buffer holds, when they are more). A stream buffer then
 * takes as many as fit; a message buffer takes the whole message or nothing,
 * and does not wait for a message that can never fit. A waiting receiver is
 * woken when the buffer reaches its trigger level, and runs inside the call
 * when its priority is higher. Returns the number of bytes written.
 */
size_t xStreamBufferSend(StreamBufferHandle_t xStreamBuffer, const void* pvTxData, size_t xDataLengthBytes,
                         TickType_t xTicksToWait);
/* As xStreamBufferSend without waiting or switching; *pxHigherPriorityTaskWoken as for queues. */
size_t xStreamBufferSendFromISR(StreamBufferHandle_t xStreamBuffer, const void* pvTxData, size_t xDataLengthBytes,
                                BaseType_t* const pxHigherPriorityTaskWoken);

/*
 * Copies up to xBufferLengthBytes bytes out, waiting up to xTicksToWait while
 * the buffer is empty. A message buffer gives one whole message, or 0 and
 * leaves it there when it is longer than the buffer given. A waiting sender
 * is woken. Returns the number of bytes received.
 */
size_t xStreamBufferReceive(StreamBufferHandle_t xStreamBuffer, void* pvRxData, size_t xBufferLengthBytes,
                            TickType_t xTicksToWait);
size_t xStreamBufferReceiveFromISR(StreamBufferHandle_t xStreamBuffer, void* pvRxData, size_t xBufferLengthBytes,
                                   BaseType_t* const pxHigherPriorityTaskWoken);

/* Frees the buffer. A task still waiting on it is released with 0 bytes. */
void vStreamBufferDelete(StreamBufferHandle_t xStreamBuffer);

/* pdTRUE when no byte more fits (for a message buffer: no message of one byte). */
BaseType_t xStreamBufferIsFull(StreamBufferHandle_t xStreamBuffer);
BaseType_t xStreamBufferIsEmpty(StreamBufferHandle_t xStreamBuffer);
/* Empties the buffer: pdPASS, or pdFAIL (nothing changes) while a task waits to send or receive. */
BaseType_t xStreamBufferReset(StreamBufferHandle_t xStreamBuffer);
BaseType_t xStreamBufferResetFromISR(StreamBufferHandle_t xStreamBuffer);
/* Free bytes, and bytes held (message lengths included). */
size_t xStreamBufferSpacesAvailable(StreamBufferHandle_t xStreamBuffer);
size_t xStreamBufferBytesAvailable(StreamBufferHandle_t xStreamBuffer);
/* Sets the trigger level (0 counts as 1): pdTRUE, or pdFALSE when above the size (unchanged). */
BaseType_t xStreamBufferSetTriggerLevel(StreamBufferHandle_t xStreamBuffer, size_t xTriggerLevel);
/* Length of the next message of a message buffer; 0 when it is empty or a stream buffer. */
size_t xStreamBufferNextMessageLengthBytes(StreamBufferHandle_t xStreamBuffer);

/*
 * For data written or read behind the API's back: wakes the task waiting to
 * receive (send completed) or to send (receive completed). pdTRUE when a task
 * was waiting.
 */
BaseType_t xStreamBufferSendCompletedFromISR(StreamBufferHandle_t xStreamBuffer,
                                             BaseType_t* pxHigherPriorityTaskWoken);
BaseType_t xStreamBufferReceiveCompletedFromISR(StreamBufferHandle_t xStreamBuffer,
                                                BaseType_t* pxHigherPriorityTaskWoken);

#ifdef __cplusplus
}
#endif

#endif
