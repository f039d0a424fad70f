// The edges of the four service paths: exact fit, one byte short, the
// scratch-buffer limits on the id, an empty id, null arguments.
#include <nimbra/service/service_paths.h>

#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using PathFunction = std::function<error_t(const char* id, char* buffer, size_t size)>;

struct PathKind {
    const char* name;
    // One signature for all four functions, so that each test can loop over them. Those that also
    // take a child name are wrapped in lambdas that fix it.
    PathFunction get;
    // The path for the id "my-service".
    std::string expected;
};

std::vector<PathKind> path_kinds() {
    return {
        {"user-data directory", service_paths_get_user_data_directory, "data/service/my-service"},
        {"user-data path",
         [](const char* id, char* buffer, size_t size) {
             return service_paths_get_user_data_path(id, "settings.properties", buffer, size);
         },
         "data/service/my-service/settings.properties"},
        {"assets directory", service_paths_get_assets_directory, "data/service/my-service/assets"},
        {"assets path",
         [](const char* id, char* buffer, size_t size) {
             return service_paths_get_assets_path(id, "icon.png", buffer, size);
         },
         "data/service/my-service/assets/icon.png"},
    };
}

} // namespace

TEST_CASE("each path fits a buffer one byte longer than its text, and overflows one byte shorter") {
    for (const auto& kind : path_kinds()) {
        CAPTURE(kind.name);
        // For "data/service/my-service" the length is 23: a size of 24 succeeds, while 23
        // overflows and leaves the 22 characters "data/service/my-servic".
        const size_t length = kind.expected.size();
        // The 8 spare bytes keep a write past the given size inside the vector, where the 'x'
        // filling makes it visible.
        std::vector<char> buffer(length + 8, 'x');

        CHECK_EQ(kind.get("my-service", buffer.data(), length + 1), ERROR_NONE);
        CHECK_EQ(std::string(buffer.data()), kind.expected);

        // No room for the terminator: the text is cut by one character.
        std::fill(buffer.begin(), buffer.end(), 'x');
        CHECK_EQ(kind.get("my-service", buffer.data(), length), ERROR_BUFFER_OVERFLOW);
        CHECK_EQ(std::string(buffer.data()), kind.expected.substr(0, length - 1));
        // Nothing beyond the given size is written.
        CHECK_EQ(buffer[length], 'x');
    }
}

TEST_CASE("a 1-byte buffer holds the empty string and a 0-byte one is not written") {
    for (const auto& kind : path_kinds()) {
        CAPTURE(kind.name);
        // The second byte is a guard: the calls are told of one byte at most.
        char buffer[2] = {'x', 'x'};
        CHECK_EQ(kind.get("my-service", buffer, 1), ERROR_BUFFER_OVERFLOW);
        CHECK_EQ(buffer[0], '\0');
        CHECK_EQ(buffer[1], 'x');

        // The call above left a terminator here, so the mark is restored first. With size 0 there
        // is no room even for that terminator.
        buffer[0] = 'x';
        CHECK_EQ(kind.get("my-service", buffer, 0), ERROR_BUFFER_OVERFLOW);
        CHECK_EQ(buffer[0], 'x');
    }
}

// The prefix "data/service/" takes 13 characters, so an id of 210 gives 223, or 224 bytes with the
// terminator. An id of 211 needs 225 and no longer fits.
TEST_CASE("the directory scratch buffer limits the id to 210 characters for the paths below it") {
    const std::string id_210(210, 'i');
    const std::string id_211(211, 'i');
    char buffer[1024];

    CHECK_EQ(service_paths_get_user_data_path(id_210.c_str(), "child", buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data/service/" + id_210 + "/child");
    CHECK_EQ(service_paths_get_assets_directory(id_210.c_str(), buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data/service/" + id_210 + "/assets");

    // The directory itself has no such limit.
    CHECK_EQ(service_paths_get_user_data_directory(id_211.c_str(), buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data/service/" + id_211);

    // When the inner step fails the caller's buffer is left untouched.
    memset(buffer, 'x', sizeof(buffer));
    CHECK_EQ(service_paths_get_user_data_path(id_211.c_str(), "child", buffer, sizeof(buffer)),
             ERROR_BUFFER_OVERFLOW);
    CHECK_EQ(service_paths_get_assets_directory(id_211.c_str(), buffer, sizeof(buffer)), ERROR_BUFFER_OVERFLOW);
    // One comparison covers both refused calls. The length is passed because the buffer now holds
    // no terminator, and a plain std::string(buffer) would read past its end.
    CHECK_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), 'x'));
}

// Here the inner step forms the assets directory: 13 + 203 + 7 for "/assets" is again 223
// characters, and 224 bytes with the terminator. Ids of 204 to 210 characters therefore have an
// assets directory but no path below it.
TEST_CASE("the assets path limits the id to 203 characters") {
    const std::string id_203(203, 'i');
    const std::string id_204(204, 'i');
    char buffer[1024];
    CHECK_EQ(service_paths_get_assets_path(id_203.c_str(), "icon.png", buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data/service/" + id_203 + "/assets/icon.png");

    memset(buffer, 'x', sizeof(buffer));
    CHECK_EQ(service_paths_get_assets_path(id_204.c_str(), "icon.png", buffer, sizeof(buffer)), ERROR_BUFFER_OVERFLOW);
    // One byte is enough to look at: a path written here, even a cut one, would start with 'd'.
    CHECK_EQ(buffer[0], 'x');
}

TEST_CASE("an empty id is not rejected, and ids and child names are copied unchanged") {
    char buffer[256];
    CHECK_EQ(service_paths_get_user_data_directory("", buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data/service/");
    CHECK_EQ(service_paths_get_user_data_path("", "child", buffer, sizeof(buffer)), ERROR_NONE);
    // The separator is added whatever the id, so an empty one leaves two slashes in a row.
    CHECK_EQ(std::string(buffer), "data/service//child");

    // Neither the parent step nor the format sequence is interpreted: both come back as plain
    // text.
    CHECK_EQ(service_paths_get_assets_path("a b", "../up/%s", buffer, sizeof(buffer)), ERROR_NONE);
    CHECK_EQ(std::string(buffer), "data/service/a b/assets/../up/%s");
}

TEST_CASE("a null id or child is refused and nothing is written") {
    // Each entry fixes the arguments, one of them null, and leaves only the buffer open.
    struct NullCase {
        const char* name;
        std::function<error_t(char* buffer, size_t size)> get;
    };
    const NullCase cases[] = {
        {"user-data directory, null id",
         [](char* buffer, size_t size) { return service_paths_get_user_data_directory(nullptr, buffer, size); }},
        {"user-data path, null id",
         [](char* buffer, size_t size) { return service_paths_get_user_data_path(nullptr, "child", buffer, size); }},
        {"user-data path, null child",
         [](char* buffer, size_t size) {
             return service_paths_get_user_data_path("my-service", nullptr, buffer, size);
         }},
        {"assets directory, null id",
         [](char* buffer, size_t size) { return service_paths_get_assets_directory(nullptr, buffer, size); }},
        {"assets path, null id",
         [](char* buffer, size_t size) { return service_paths_get_assets_path(nullptr, "child", buffer, size); }},
        {"assets path, null child",
         [](char* buffer, size_t size) { return service_paths_get_assets_path("my-service", nullptr, buffer, size); }},
    };
    for (const NullCase& null_case : cases) {
        CAPTURE(null_case.name);
        // The paths would be far shorter than 64 bytes, so a refusal cannot come from the size.
        char buffer[64];
        std::memset(buffer, 'x', sizeof(buffer));
        CHECK_EQ(null_case.get(buffer, sizeof(buffer)), ERROR_INVALID_ARGUMENT);
        // Unlike an overflow of the caller's buffer, which leaves cut text, a null argument leaves
        // not even an empty string behind.
        CHECK(std::all_of(std::begin(buffer), std::end(buffer), [](char c) { return c == 'x'; }));
    }
}
