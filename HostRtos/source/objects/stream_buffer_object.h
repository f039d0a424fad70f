// The stream buffer record, shared by the stream buffer unit and static creation.
#pragma once

#include "stream_buffer.h"
#include "scheduler.h"

struct StreamBufferDef_t {
    uint8_t* storage;
    size_t capacity;       // bytes the ring holds
    size_t count;          // bytes held, message lengths included
    size_t read_index;     // position of the first byte held
    size_t trigger_level;  // bytes that wake a waiting receiver
    bool is_message_buffer;
    bool is_static;  // record and storage belong to the application

    host_rtos::WaitList senders;    // at most one task waiting for room
    host_rtos::WaitList receivers;  // at most one task waiting for data
};

namespace host_rtos {

// Checks the arguments and initialises a record in memory the caller provides.
StreamBufferDef_t* construct_stream_buffer(void* record, uint8_t* storage, size_t size, size_t trigger_level,
                                           bool is_message_buffer, bool is_static);

} // namespace host_rtos
