/*
 * Runs the C-linked name checks as one doctest case, passing only at zero failures.
 */
#include "header_names.h"

#include <doctest/doctest.h>

TEST_CASE("older and less used names of the FreeRTOS headers compile and mean what they do on FreeRTOS") {
    CHECK_EQ(header_names_check(), 0);
}
