// The four service path functions with arbitrary ids, children and buffer
// sizes, against the paths built here from their documented formats.
// Input: function, buffer size, null flags, id, child.
#include "fuzz_support.h"

#include "nimbra/service/service_paths.h"

using nimbra::fuzz::FuzzInput;
using nimbra::fuzz::GuardedBuffer;

namespace {

constexpr uint8_t FILL = 0x5A;
// The functions' own scratch buffers: a directory that does not fit its
// scratch ends the call before the caller's buffer is touched.
constexpr size_t SCRATCH_SIZE = 224;

struct Expected {
    bool inner_fits;
    std::string path;
};

Expected expected_path(int function, const std::string& id, const std::string& child) {
    const std::string directory = "data/service/" + id;
    const std::string assets = directory + "/assets";
    switch (function) {
        case 0: return {true, directory};
        case 1: return {directory.size() < SCRATCH_SIZE, directory + "/" + child};
        case 2: return {directory.size() < SCRATCH_SIZE, assets};
        default: return {directory.size() < SCRATCH_SIZE && assets.size() < SCRATCH_SIZE, assets + "/" + child};
    }
}

error_t call(int function, const char* id, const char* child, char* buffer, size_t size) {
    switch (function) {
        case 0: return service_paths_get_user_data_directory(id, buffer, size);
        case 1: return service_paths_get_user_data_path(id, child, buffer, size);
        case 2: return service_paths_get_assets_directory(id, buffer, size);
        default: return service_paths_get_assets_path(id, child, buffer, size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int function = input.byte() % 4;
    const size_t buffer_size = input.u16() % 1100;
    const uint8_t nulls = input.byte();
    const std::string id = input.text(600);
    const std::string child = input.text(600);
    const bool id_is_null = (nulls & 0x0F) == 0x0F;
    const bool child_is_null = (nulls & 0xF0) == 0xF0;
    const bool takes_child = function == 1 || function == 3;

    GuardedBuffer buffer(buffer_size, FILL);
    const error_t status =
        call(function, id_is_null ? nullptr : id.c_str(), child_is_null ? nullptr : child.c_str(), buffer.text(),
             buffer_size);
    FUZZ_CHECK(buffer.are_guards_intact());

    if (id_is_null || (takes_child && child_is_null)) {
        FUZZ_CHECK(status == ERROR_INVALID_ARGUMENT);
        FUZZ_CHECK(buffer.is_untouched_from(0, FILL));
        return 0;
    }
    const Expected expected = expected_path(function, id, child);
    if (!expected.inner_fits) {
        FUZZ_CHECK(status == ERROR_BUFFER_OVERFLOW);
        FUZZ_CHECK(buffer.is_untouched_from(0, FILL));
    } else if (expected.path.size() < buffer_size) {
        FUZZ_CHECK(status == ERROR_NONE);
        FUZZ_CHECK(std::memcmp(buffer.data(), expected.path.c_str(), expected.path.size() + 1) == 0);
        FUZZ_CHECK(buffer.is_untouched_from(expected.path.size() + 1, FILL));
    } else {
        // Cut to what fits, terminated; nothing at all with no room.
        FUZZ_CHECK(status == ERROR_BUFFER_OVERFLOW);
        if (buffer_size > 0) {
            FUZZ_CHECK(std::memcmp(buffer.data(), expected.path.data(), buffer_size - 1) == 0);
            FUZZ_CHECK(buffer.data()[buffer_size - 1] == 0);
        } else {
            FUZZ_CHECK(buffer.is_untouched_from(0, FILL));
        }
    }
    return 0;
}
