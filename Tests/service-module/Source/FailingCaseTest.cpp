// Extra cases of service-module-checks-with-failure, the check program built
// with one case that fails, for the tests of the program's exit status.
#include <nimbra/crash.h>
#include <nimbra/service/service_manager.h>

#include <doctest/doctest.h>

#include <cstddef>

extern "C" void trigger_fatal_check_in_c_unit(const void* pointer);

TEST_CASE("a failing assertion fails the run") {
    // Nothing is registered under this id, so the start fails with ERROR_NOT_FOUND.
    CHECK_EQ(service_manager_start("never-registered"), ERROR_NONE);
}

// Skipped unless the command line asks for them with --no-skip: each one ends
// the process through the fatal check.
TEST_CASE("a fatal check in the check task" * doctest::skip()) {
    const void* pointer = nullptr;
    NIMBRA_CHECK(pointer != NULL);
}

TEST_CASE("a fatal check in a C unit" * doctest::skip()) {
    trigger_fatal_check_in_c_unit(nullptr);
}
