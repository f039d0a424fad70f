// Check cases of the user-data root and the four per-service paths.
#include <nimbra/paths.h>
#include <nimbra/service/service_paths.h>

#include <doctest/doctest.h>

#include <cstring>
#include <string>

TEST_CASE("paths_get_user_data_path returns a non-empty path") {
    char buffer[192];
    // The size passed is the whole array, so it includes room for the terminator.
    CHECK_EQ(paths_get_user_data_path(buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_GT(std::strlen(buffer), 0);
}

TEST_CASE("paths_get_user_data_path reports overflow for a too-small buffer") {
    char buffer[1];
    // One byte holds the terminator and nothing else, so the non-empty path of the case above
    // cannot fit.
    CHECK_EQ(paths_get_user_data_path(buffer, sizeof(buffer)), ERROR_BUFFER_OVERFLOW);
}

TEST_CASE("service_paths_get_user_data_directory includes the service id") {
    char root[192];
    // Each level gets 32 bytes more than the one it is built on: enough here for
    // "/service/my-service", 19 characters, and further down for "/settings.properties", 20.
    char buffer[224];

    // The expected path is built from this result, so the case stops if the root is not available.
    REQUIRE_EQ(paths_get_user_data_path(root, sizeof(root)), ERROR_NONE);
    CHECK_EQ(service_paths_get_user_data_directory("my-service", buffer, sizeof(buffer)), ERROR_NONE);

    // Taking the root from the call keeps the case independent of where it lies: a root of "data"
    // gives "data/service/my-service".
    const std::string expected = std::string(root) + "/service/my-service";
    CHECK_EQ(std::string(buffer), expected);
}

TEST_CASE("service_paths_get_user_data_path appends the child path") {
    char directory[224];
    char buffer[256];

    REQUIRE_EQ(service_paths_get_user_data_directory("my-service", directory, sizeof(directory)), ERROR_NONE);
    CHECK_EQ(service_paths_get_user_data_path("my-service", "settings.properties", buffer, sizeof(buffer)), ERROR_NONE);

    // Only the joining is checked here, one slash between directory and child; the directory
    // itself is checked by the case above.
    const std::string expected = std::string(directory) + "/settings.properties";
    CHECK_EQ(std::string(buffer), expected);
}

TEST_CASE("service_paths_get_assets_directory is nested under the user data directory") {
    char directory[224];
    char buffer[256];

    REQUIRE_EQ(service_paths_get_user_data_directory("my-service", directory, sizeof(directory)), ERROR_NONE);
    CHECK_EQ(service_paths_get_assets_directory("my-service", buffer, sizeof(buffer)), ERROR_NONE);

    // With the root "data" this is "data/service/my-service/assets".
    const std::string expected = std::string(directory) + "/assets";
    CHECK_EQ(std::string(buffer), expected);
}

TEST_CASE("service_paths_get_assets_path appends the child path") {
    char directory[224];
    char buffer[256];

    // The base is the assets directory, not the user data directory, so the icon ends up under
    // "/assets/icon.png".
    REQUIRE_EQ(service_paths_get_assets_directory("my-service", directory, sizeof(directory)), ERROR_NONE);
    CHECK_EQ(service_paths_get_assets_path("my-service", "icon.png", buffer, sizeof(buffer)), ERROR_NONE);

    const std::string expected = std::string(directory) + "/icon.png";
    CHECK_EQ(std::string(buffer), expected);
}

TEST_CASE("service_paths functions report overflow for a too-small buffer") {
    // One buffer for all four calls; only the statuses are compared.
    char buffer[1];
    CHECK_EQ(service_paths_get_user_data_directory("my-service", buffer, sizeof(buffer)), ERROR_BUFFER_OVERFLOW);
    // The functions that take a child must report the same status as the directory functions,
    // whichever part of the path does not fit.
    CHECK_EQ(service_paths_get_user_data_path("my-service", "child", buffer, sizeof(buffer)), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(service_paths_get_assets_directory("my-service", buffer, sizeof(buffer)), ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(service_paths_get_assets_path("my-service", "child", buffer, sizeof(buffer)), ERROR_BUFFER_OVERFLOW);
}
