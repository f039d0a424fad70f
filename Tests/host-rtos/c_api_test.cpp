// The API used from a C translation unit (c_api.c).
#include "c_api.h"
#include "task_fixture.h"

#include <doctest/doctest.h>

TEST_CASE("a C program uses notifications, message buffers, queue sets and static creation") {
    CHECK_EQ(c_api_round_trip(), 0);
    host_rtos_test::let_idle_run();
}
