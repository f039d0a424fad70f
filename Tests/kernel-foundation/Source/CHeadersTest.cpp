// The kernel headers work from a C unit: its functions, compiled as C, are
// called here.
#include <nimbra/error.h>

#include "child_process.h"

#include <doctest/doctest.h>

#include <string>

extern "C" {
// Declared by hand, so these must be kept in step with the C definitions: C linkage carries no
// parameter types, and the linker would not notice a mismatch.
error_t c_unit_user_data_path(char* buffer, size_t size);
const char* c_unit_error_text(error_t code);
bool c_unit_lock_round_trip(void);
int c_unit_emission_count(void);
int c_unit_notification_count(void);
void c_unit_log(void);
}

TEST_CASE("a C unit uses the status texts, the root path, the locks, events, listeners and the log") {
    char buffer[8];
    CHECK_EQ(c_unit_user_data_path(buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data");
    CHECK_EQ(std::string(c_unit_error_text(ERROR_TIMEOUT)), "timeout");
    CHECK(c_unit_lock_round_trip());
    CHECK_EQ(c_unit_emission_count(), 1);
    CHECK_EQ(c_unit_notification_count(), 1);

    const auto result = nimbra::test::run_in_child(c_unit_log);
    // Searched in two pieces because the number between the parentheses, the timestamp, differs
    // from run to run.
    CHECK_NE(result.out.find(" W ("), std::string::npos);
    CHECK_NE(result.out.find(") c_unit from C: 42\033[0m\n"), std::string::npos);
}
