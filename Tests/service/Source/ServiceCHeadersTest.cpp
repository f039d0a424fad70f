// The service module's headers work from a C unit: its functions, compiled
// as C, are called here.
#include <nimbra/error.h>

#include <doctest/doctest.h>

#include <cstddef>
#include <string>

extern "C" {
int c_service_round_trip(void);
error_t c_service_assets_path(char* buffer, size_t size);
}

TEST_CASE("a service written in C is registered, started, stopped and removed, and has its paths") {
    CHECK_EQ(c_service_round_trip(), 1);
    char buffer[64];
    CHECK_EQ(c_service_assets_path(buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data/service/c-service/assets/icon.png");
}
