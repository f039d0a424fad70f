// The deadlock report names notification and stream buffer waits.
#include "scenario.h"

#include <FreeRTOS.h>
#include <doctest/doctest.h>
#include <host_rtos.h>
#include <stream_buffer.h>
#include <task.h>

#include <csignal>
#include <string>

namespace {

// Nothing sends to this stream, so its reader waits for ever.
StreamBufferHandle_t idle_stream;

HOST_RTOS_SCENARIO("deadlock_on_notification_and_stream") {
    vHostRtosUseVirtualClock();
    idle_stream = xStreamBufferCreate(8, 1);
    // Waits on index 1 rather than the default 0, so that the report has to give the index to
    // pass.
    xTaskCreate([](void*) { xTaskNotifyWaitIndexed(1, 0, 0, nullptr, portMAX_DELAY); }, "notified", 4096, nullptr,
                1, nullptr);
    xTaskCreate(
        [](void*) {
            char out[8];
            xStreamBufferReceive(idle_stream, out, sizeof(out), portMAX_DELAY);
        },
        "reader", 4096, nullptr, 1, nullptr);
    // Both tasks wait without a deadline, so no tick the clock could jump to would wake either of
    // them.
    vTaskStartScheduler();
    return 0;
}

} // namespace

TEST_CASE("a deadlock report names the notification index and the stream buffer waited on") {
    const auto result = host_rtos_test::spawn_scenario("deadlock_on_notification_and_stream");
    CAPTURE(result.err);
    CHECK(result.signaled);
    // The scenario ends by abort and does not reach its return, so the report is read from the
    // child's error output.
    CHECK_EQ(result.signal, SIGABRT);
    CHECK_NE(result.err.find("notification 1"), std::string::npos);
    CHECK_NE(result.err.find("stream buffer"), std::string::npos);
    CHECK_NE(result.err.find("(receive)"), std::string::npos);
}
