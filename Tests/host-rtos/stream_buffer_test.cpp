// Stream and message buffers: partial and whole writes, trigger levels,
// blocking on both ends with timeouts, reset, the queries, and the forms
// for interrupts.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <message_buffer.h>
#include <stream_buffer.h>

#include <cstring>
#include <string>

using namespace host_rtos_test;

namespace {

// In a message buffer each message is stored behind its length, which takes up buffer space. A
// buffer of 40 bytes therefore holds a message of at most 40 - LENGTH_BYTES.
constexpr size_t LENGTH_BYTES = sizeof(configMESSAGE_BUFFER_LENGTH_TYPE);

// Returns the number of bytes accepted, which can be less than the text. With the default of 0
// ticks it never blocks, so a partial write shows at once.
size_t send_text(StreamBufferHandle_t buffer, const std::string& text, TickType_t ticks = 0) {
    return xStreamBufferSend(buffer, text.data(), text.size(), ticks);
}

std::string receive_text(StreamBufferHandle_t buffer, size_t size, TickType_t ticks = 0) {
    std::string text(size, '\0');
    // The string is the destination of the receive, so it has its full size first and is then cut
    // to the count returned. A receive that gets nothing yields "".
    text.resize(xStreamBufferReceive(buffer, text.data(), size, ticks));
    return text;
}

} // namespace

TEST_CASE("a stream buffer takes what fits and gives bytes back in order across the wrap") {
    StreamBufferHandle_t buffer = xStreamBufferCreate(8, 1);
    REQUIRE(buffer != nullptr);
    CHECK_EQ(send_text(buffer, "abcde"), 5u);
    // 5 of 8 bytes are taken, so "fgh" goes in and "ij" is dropped.
    CHECK_EQ(send_text(buffer, "fghij"), 3u);
    CHECK_EQ(xStreamBufferIsFull(buffer), pdTRUE);
    CHECK_EQ(send_text(buffer, "k"), 0u);
    CHECK_EQ(receive_text(buffer, 3), "abc");
    // The ring was full, so these bytes can only use the room the last read freed, which takes
    // them past the end of the storage.
    CHECK_EQ(send_text(buffer, "klm"), 3u);
    CHECK_EQ(receive_text(buffer, 100), "defghklm");
    CHECK_EQ(xStreamBufferIsEmpty(buffer), pdTRUE);
    CHECK_EQ(receive_text(buffer, 4), "");

    // Many uneven pieces through a small ring keep their order.
    std::string sent;
    std::string received;
    for (int round = 0; round < 200; round++) {
        const std::string piece(static_cast<size_t>(round % 5 + 1), static_cast<char>('a' + round % 26));
        // Pieces average 3 bytes and reads only 2, so the ring fills up and sends are cut short.
        // Only the accepted prefix is recorded; otherwise the dropped bytes would make the final
        // comparison fail.
        sent += piece.substr(0, send_text(buffer, piece));
        received += receive_text(buffer, static_cast<size_t>(round % 3 + 1));
    }
    received += receive_text(buffer, 8);
    CHECK_EQ(received, sent);
    vStreamBufferDelete(buffer);
}

TEST_CASE("spaces, bytes, empty and full count message lengths in a message buffer") {
    // The bytes column includes the length stored with a message. In the last row, with a length
    // of 8 bytes, the size is 20 and the write takes 12. The 8 left could hold a length but no
    // data, and that already counts as full.
    const struct {
        const char* what;
        bool is_message;
        size_t size;
        size_t write;
        size_t bytes;
        bool is_full;
    } cases[] = {
        {"stream, partly filled", false, 16, 10, 10, false},
        {"stream, filled", false, 16, 16, 16, true},
        {"message, one message", true, 32, 10, 10 + LENGTH_BYTES, false},
        {"message, room for a length only", true, 2 * LENGTH_BYTES + 4, 4, 4 + LENGTH_BYTES, true},
    };
    for (const auto& row : cases) {
        CAPTURE(row.what);
        StreamBufferHandle_t buffer =
            row.is_message ? xMessageBufferCreate(row.size) : xStreamBufferCreate(row.size, 1);
        REQUIRE(buffer != nullptr);
        CHECK_EQ(xStreamBufferIsEmpty(buffer), pdTRUE);
        CHECK_EQ(xStreamBufferSpacesAvailable(buffer), row.size);
        const std::string data(row.write, 'x');
        CHECK_EQ(send_text(buffer, data), row.write);
        CHECK_EQ(xStreamBufferBytesAvailable(buffer), row.bytes);
        CHECK_EQ(xStreamBufferSpacesAvailable(buffer), row.size - row.bytes);
        CHECK_EQ(xStreamBufferIsEmpty(buffer), pdFALSE);
        CHECK_EQ(xStreamBufferIsFull(buffer), row.is_full ? pdTRUE : pdFALSE);
        // Only a message buffer has a next message; for a stream buffer the query gives 0 even
        // with data waiting.
        CHECK_EQ(xStreamBufferNextMessageLengthBytes(buffer), row.is_message ? row.write : 0u);
        vStreamBufferDelete(buffer);
    }
}

TEST_CASE("a message buffer passes whole messages and keeps one too long for the reader") {
    MessageBufferHandle_t buffer = xMessageBufferCreate(40);
    REQUIRE(buffer != nullptr);
    CHECK_EQ(xMessageBufferSend(buffer, "first", 5, 0), 5u);
    CHECK_EQ(xMessageBufferSend(buffer, "second message", 14, 0), 14u);
    // 5 + 14 + two lengths leave too little for a third of 6.
    CHECK_EQ(xMessageBufferSend(buffer, "third!", 6, 0), 0u);
    char out[16] = {};
    // 4 bytes are too few for "first". The receive returns 0 instead of a part of it, and the
    // message stays next in line, as the following query confirms.
    CHECK_EQ(xMessageBufferReceive(buffer, out, 4, 0), 0u);
    CHECK_EQ(xMessageBufferNextLengthBytes(buffer), 5u);
    // There is room for 16 bytes and a second message is waiting, yet one receive hands over one
    // message only.
    CHECK_EQ(xMessageBufferReceive(buffer, out, sizeof(out), 0), 5u);
    CHECK_EQ(std::string(out, 5), "first");
    CHECK_EQ(xMessageBufferReceive(buffer, out, 13, 0), 0u);
    CHECK_EQ(xMessageBufferReceive(buffer, out, 14, 0), 14u);
    CHECK_EQ(std::string(out, 14), "second message");
    CHECK_EQ(xMessageBufferIsEmpty(buffer), pdTRUE);

    // A message that can never fit is refused at once, whatever the wait.
    const std::string huge(40 - LENGTH_BYTES + 1, 'h');
    // If this send waited for room, portMAX_DELAY would hang the runner here, so returning at all
    // is part of the check.
    CHECK_EQ(xMessageBufferSend(buffer, huge.data(), huge.size(), portMAX_DELAY), 0u);
    const std::string largest(40 - LENGTH_BYTES, 'l');
    CHECK_EQ(xMessageBufferSend(buffer, largest.data(), largest.size(), 0), largest.size());
    CHECK_EQ(xMessageBufferIsFull(buffer), pdTRUE);
    vMessageBufferDelete(buffer);
}

TEST_CASE("a zero-length write stores nothing and returns 0, so the buffer goes on serving") {
    const char* data = "abc";
    // Both kinds are tried because a message buffer could go wrong in its own way, by storing a
    // length with no data behind it. The unchanged space count below rules that out.
    for (const bool is_message : {true, false}) {
        CAPTURE(is_message);
        StreamBufferHandle_t buffer = is_message ? xMessageBufferCreate(32) : xStreamBufferCreate(32, 1);
        REQUIRE(buffer != nullptr);
        const size_t spaces = xStreamBufferSpacesAvailable(buffer);
        BaseType_t woken = pdFALSE;
        CHECK_EQ(xStreamBufferSend(buffer, data, 0, 0), 0u);
        CHECK_EQ(xStreamBufferSend(buffer, data, 0, 10), 0u);
        CHECK_EQ(xStreamBufferSendFromISR(buffer, data, 0, &woken), 0u);
        CHECK_EQ(xStreamBufferIsEmpty(buffer), pdTRUE);
        CHECK_EQ(xStreamBufferBytesAvailable(buffer), 0u);
        CHECK_EQ(xStreamBufferSpacesAvailable(buffer), spaces);
        // Nothing is left in the way of the next write.
        CHECK_EQ(send_text(buffer, "abc"), 3u);
        CHECK_EQ(receive_text(buffer, 16), "abc");
        CHECK_EQ(xStreamBufferIsEmpty(buffer), pdTRUE);
        vStreamBufferDelete(buffer);
    }
}

TEST_CASE("a blocked receiver wakes at the trigger level, or at its timeout with what there is") {
    TaskSet tasks;
    EventLog log;
    StreamBufferHandle_t buffer = xStreamBufferCreate(16, 4);
    // Priority 5 is above the runner, so the receiver starts inside spawn and is already blocked
    // when spawn returns. The ticks are captured by value because the body still runs after this
    // lambda has returned.
    auto spawn_receiver = [&](TickType_t ticks) {
        tasks.spawn("receiver", 5, [&, ticks] { log.add("got " + receive_text(buffer, 16, ticks)); });
    };
    SUBCASE("trigger reached") {
        spawn_receiver(portMAX_DELAY);
        send_text(buffer, "ab");
        CHECK(log.events.empty());
        send_text(buffer, "cd");
        // Logged after the send returns. That the receiver's entry comes first shows it ran inside
        // the send of "cd", which brought the count to the trigger level of 4.
        log.add("sender");
        CHECK_EQ(log.joined(), "got abcd sender");
    }
    SUBCASE("timeout below the trigger") {
        const TickType_t start = xTaskGetTickCount();
        spawn_receiver(50);
        send_text(buffer, "a");
        // One byte is below the trigger of 4, so only the timeout at 50 ticks can release the
        // receiver. Sleeping for 100 leaves it time to finish.
        vTaskDelay(100);
        CHECK_EQ(log.joined(), "got a");
        CHECK_GE(xTaskGetTickCount() - start, 50u);
    }
    SUBCASE("trigger lowered while waiting applies to the next send") {
        spawn_receiver(portMAX_DELAY);
        send_text(buffer, "a");
        // Only the level changes here. The byte sent next raises the count to 2 and wakes the
        // receiver.
        CHECK_EQ(xStreamBufferSetTriggerLevel(buffer, 2), pdTRUE);
        send_text(buffer, "b");
        CHECK_EQ(log.joined(), "got ab");
    }
    SUBCASE("bytes already there are taken at once, below the trigger") {
        send_text(buffer, "x");
        const TickType_t start = xTaskGetTickCount();
        // The runner itself reads here. It may wait 100 ticks, but a buffer that is not empty ends
        // the receive without waiting for the trigger.
        CHECK_EQ(receive_text(buffer, 16, 100), "x");
        CHECK_LT(xTaskGetTickCount() - start, 100u);
    }
    vStreamBufferDelete(buffer);
}

TEST_CASE("trigger levels: 0 counts as 1, the size is the most") {
    StreamBufferHandle_t buffer = xStreamBufferCreate(10, 0);
    // The rows run in order on one buffer, so the last accepted level, 10, is the one the receiver
    // below meets.
    const struct {
        size_t level;
        BaseType_t result;
    } cases[] = {{0, pdTRUE}, {1, pdTRUE}, {10, pdTRUE}, {11, pdFALSE}};
    for (const auto& row : cases) {
        CAPTURE(row.level);
        CHECK_EQ(xStreamBufferSetTriggerLevel(buffer, row.level), row.result);
    }
    // The refused level left 10 in place: 9 bytes do not wake a receiver.
    TaskSet tasks;
    std::string got = "none";
    tasks.spawn("receiver", 5, [&] { got = receive_text(buffer, 10, portMAX_DELAY); });
    send_text(buffer, "123456789");
    CHECK_EQ(got, "none");
    send_text(buffer, "0");
    CHECK_EQ(got, "1234567890");
    vStreamBufferDelete(buffer);
}

TEST_CASE("a blocked sender waits for room for all its bytes, or writes what fits at its timeout") {
    TaskSet tasks;
    StreamBufferHandle_t buffer = xStreamBufferCreate(8, 1);
    send_text(buffer, "123456");
    // 99 is no possible result of these sends, so it marks a sender that has not returned yet.
    size_t written = 99;
    SUBCASE("room made by the reader") {
        tasks.spawn("sender", 5, [&] { written = send_text(buffer, "abcd", portMAX_DELAY); });
        CHECK_EQ(receive_text(buffer, 1), "1");
        CHECK_EQ(written, 99u);  // 3 free bytes are not enough
        // The fourth free byte releases the sender, which has the higher priority and writes
        // before this receive returns to the runner.
        CHECK_EQ(receive_text(buffer, 1), "2");
        CHECK_EQ(written, 4u);
        CHECK_EQ(receive_text(buffer, 8), "3456abcd");
    }
    SUBCASE("timeout") {
        const TickType_t start = xTaskGetTickCount();
        // Here the runner blocks. Nobody reads, so after 20 ticks it writes the 2 bytes that fit
        // and "cd" is lost.
        CHECK_EQ(send_text(buffer, "abcd", 20), 2u);
        CHECK_GE(xTaskGetTickCount() - start, 20u);
        CHECK_EQ(receive_text(buffer, 8), "123456ab");
    }
    SUBCASE("more than the buffer holds waits for an empty buffer only") {
        receive_text(buffer, 6);
        // Unlike a message that is too long, an oversized stream write is not refused: 8 of the 11
        // bytes go in.
        CHECK_EQ(send_text(buffer, "abcdefghijk", 20), 8u);
    }
    vStreamBufferDelete(buffer);
}

TEST_CASE("reset empties the buffer unless a task waits on it") {
    TaskSet tasks;
    StreamBufferHandle_t buffer = xStreamBufferCreate(8, 1);
    send_text(buffer, "abc");
    CHECK_EQ(xStreamBufferReset(buffer), pdPASS);
    CHECK_EQ(xStreamBufferBytesAvailable(buffer), 0u);
    std::string got = "none";
    tasks.spawn("receiver", 5, [&] { got = receive_text(buffer, 8, 1000); });
    // The receiver is blocked on the empty buffer by now, so the reset must fail and leave its
    // wait intact for the send of "z".
    CHECK_EQ(xStreamBufferReset(buffer), pdFAIL);
    send_text(buffer, "z");
    CHECK_EQ(got, "z");
    CHECK_EQ(xStreamBufferReset(buffer), pdPASS);
    vStreamBufferDelete(buffer);
}

TEST_CASE("FromISR forms never block and report a woken task of higher priority") {
    TaskSet tasks;
    EventLog log;
    StreamBufferHandle_t buffer = xStreamBufferCreate(4, 2);

#if NIMBRA_TEST_ON_HOST_RTOS  // FreeRTOS's POSIX port takes no calls from a plain thread
    SUBCASE("from a thread that is not a task") {
        tasks.spawn("receiver", 5, [&] { log.add("got " + receive_text(buffer, 4, portMAX_DELAY)); });
        BaseType_t first_woken = pdFALSE;
        BaseType_t second_woken = pdFALSE;
        size_t written = 0;
        run_in_foreign_thread([&] {
            written = xStreamBufferSendFromISR(buffer, "a", 1, &first_woken);
            // 3 bytes are free, so "bcd" goes in and the total is 1 + 3 = 4. That passes the
            // trigger of 2 and readies the receiver.
            written += xStreamBufferSendFromISR(buffer, "bcdef", 5, &second_woken);
        });
        CHECK_EQ(written, 4u);
        CHECK_EQ(first_woken, pdFALSE);  // below the trigger level
        CHECK_EQ(second_woken, pdTRUE);
        // The receiver is ready but has not run: the runner keeps the processor until its next
        // RTOS call, the tick query below.
        CHECK(log.events.empty());
        (void)xTaskGetTickCount();
        CHECK_EQ(log.joined(), "got abcd");
    }
#endif
    SUBCASE("from task code, a receive that frees a blocked sender") {
        send_text(buffer, "wxyz");
        size_t written = 0;
        tasks.spawn("sender", 6, [&] { written = send_text(buffer, "!", portMAX_DELAY); });
        char out[2] = {};
        BaseType_t woken = pdFALSE;
        // Taking "wx" readies the sender but does not switch to it. The switch comes with
        // portYIELD_FROM_ISR, so written is still 0 before that.
        CHECK_EQ(xStreamBufferReceiveFromISR(buffer, out, 2, &woken), 2u);
        CHECK_EQ(woken, pdTRUE);
        CHECK_EQ(written, 0u);
        portYIELD_FROM_ISR(woken);
        CHECK_EQ(written, 1u);
        log.add("drained " + receive_text(buffer, 4));
        CHECK_EQ(log.joined(), "drained yz!");
    }
    vStreamBufferDelete(buffer);
}

TEST_CASE("completion calls wake the task waiting on the other end") {
    TaskSet tasks;
    StreamBufferHandle_t buffer = xStreamBufferCreate(4, 1);
    BaseType_t woken = pdFALSE;
    // With nobody waiting, the call returns pdFALSE and leaves the woken flag as it was.
    CHECK_EQ(xStreamBufferSendCompletedFromISR(buffer, &woken), pdFALSE);
    CHECK_EQ(woken, pdFALSE);
    std::string got = "none";
    tasks.spawn("receiver", 5, [&] { got = receive_text(buffer, 4, portMAX_DELAY); });
    CHECK_EQ(xStreamBufferSendCompletedFromISR(buffer, &woken), pdTRUE);
    CHECK_EQ(woken, pdTRUE);
    portYIELD_FROM_ISR(woken);
    CHECK_EQ(got, "");  // woken with nothing to read, it returns with nothing

    send_text(buffer, "full");
    size_t written = 99;
    tasks.spawn("sender", 5, [&] { written = send_text(buffer, "!", 1000); });
    // Cleared because the earlier completion call left it at pdTRUE.
    woken = pdFALSE;
    CHECK_EQ(xStreamBufferReceiveCompletedFromISR(buffer, &woken), pdTRUE);
    portYIELD_FROM_ISR(woken);
    CHECK_EQ(written, 99u);  // still no room: it waits on
    receive_text(buffer, 1);
    CHECK_EQ(written, 1u);
    vStreamBufferDelete(buffer);
}

// On FreeRTOS the waiter is not released (it waits on a notification); the
// host RTOS releases it, as it does the waiters of a deleted queue.
TEST_CASE("deleting a buffer releases its waiter with nothing and returns its memory" * doctest::skip(ON_FREERTOS)) {
    TaskSet tasks;
    const size_t free_before = xPortGetFreeHeapSize();
    StreamBufferHandle_t buffer = xStreamBufferCreate(64, 1);
    CHECK_LT(xPortGetFreeHeapSize(), free_before - 64);
    size_t received = 99;
    tasks.spawn("receiver", 1, [&] {
        char out[8];
        received = xStreamBufferReceive(buffer, out, sizeof(out), portMAX_DELAY);
    });
    // The receiver is below the runner and has not started yet. It must get to block on the buffer
    // before the delete, or there would be no waiter to release.
    let_lower_tasks_run();
    vStreamBufferDelete(buffer);
    // The released receiver first has to run and delete itself, then the idle task returns its
    // memory. Only after both can the free heap match free_before.
    let_idle_run();
    CHECK_EQ(received, 0u);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}
