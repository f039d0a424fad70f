// paths_get_user_data_path with arbitrary buffer sizes: the root and its NUL
// when they fit, the buffer untouched when they do not.
#include "fuzz_support.h"

#include "nimbra/paths.h"

using nimbra::fuzz::FuzzInput;
using nimbra::fuzz::GuardedBuffer;

namespace {

constexpr uint8_t FILL = 0x5A;
constexpr char ROOT[] = "data";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t buffer_size = input.u16() % 4096;
    GuardedBuffer buffer(buffer_size, FILL);

    const error_t status = paths_get_user_data_path(buffer.text(), buffer_size);

    FUZZ_CHECK(buffer.are_guards_intact());
    if (buffer_size < sizeof(ROOT)) {
        FUZZ_CHECK(status == ERROR_BUFFER_OVERFLOW);
        FUZZ_CHECK(buffer.is_untouched_from(0, FILL));
    } else {
        FUZZ_CHECK(status == ERROR_NONE);
        FUZZ_CHECK(std::memcmp(buffer.data(), ROOT, sizeof(ROOT)) == 0);
        FUZZ_CHECK(buffer.is_untouched_from(sizeof(ROOT), FILL));
    }
    return 0;
}
