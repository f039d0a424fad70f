// The user-data root "data", and the edges of its buffer.
#include <nimbra/paths.h>

#include <doctest/doctest.h>

#include <cstring>
#include <string>

TEST_CASE("the root is produced into a buffer that holds it and its terminator") {
    // 192 leaves ample room, while 5 is the exact fit: four letters and the terminator.
    for (const size_t size : {size_t {192}, size_t {5}}) {
        CAPTURE(size);
        char buffer[192];
        // The filler makes a missing terminator visible, as the string would then run on past
        // "data".
        memset(buffer, 'x', sizeof(buffer));
        CHECK_EQ(paths_get_user_data_path(buffer, size), ERROR_NONE);
        CHECK_EQ(std::string(buffer), "data");
    }
}

TEST_CASE("a buffer one byte short or smaller is reported and left untouched") {
    // Size 4 would hold the letters but not the terminator. The real buffer has 8 bytes, so a
    // write beyond the stated size still lands inside it and shows up in the comparison.
    for (const size_t size : {size_t {4}, size_t {1}, size_t {0}}) {
        CAPTURE(size);
        char buffer[8];
        memset(buffer, 'x', sizeof(buffer));
        CHECK_EQ(paths_get_user_data_path(buffer, size), ERROR_BUFFER_OVERFLOW);
        CHECK_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), 'x'));
    }
}
