// file_system_get_path over a registered fake file system whose get_path
// writes the fuzzer's path text with the kernel's buffer convention (the text
// and its NUL, or ERROR_BUFFER_OVERFLOW with the buffer untouched). The
// registry must pass the buffer and its size through unchanged, return the
// file system's status, and write nothing itself.
// Input: buffer size, the fake's path text.
#include "fuzz_support.h"

#include "nimbra/filesystem/file_system.h"

using nimbra::fuzz::FuzzInput;
using nimbra::fuzz::GuardedBuffer;

namespace {

constexpr uint8_t FILL = 0x5A;

struct FakeStorage {
    std::string path;
    char* seen_buffer = nullptr;
    size_t seen_size = 0;
    int calls = 0;
};

FakeStorage storage;

error_t fake_get_path(void* data, char* path, size_t path_size) {
    auto* fake = static_cast<FakeStorage*>(data);
    fake->calls++;
    fake->seen_buffer = path;
    fake->seen_size = path_size;
    if (fake->path.size() + 1 > path_size) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(path, fake->path.c_str(), fake->path.size() + 1);
    return ERROR_NONE;
}

const FileSystemApi API = {
    [](void*) { return ERROR_NONE; },
    [](void*) { return ERROR_NONE; },
    [](void*) { return false; },
    fake_get_path,
};

FileSystem* file_system = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file_system = file_system_add(&API, &storage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t buffer_size = input.u16() % 1024;
    storage = FakeStorage {input.text(2048)};
    GuardedBuffer buffer(buffer_size, FILL);

    const error_t status = file_system_get_path(file_system, buffer.text(), buffer_size);

    FUZZ_CHECK(storage.calls == 1);
    FUZZ_CHECK(storage.seen_buffer == buffer.text());
    FUZZ_CHECK(storage.seen_size == buffer_size);
    FUZZ_CHECK(buffer.are_guards_intact());
    if (storage.path.size() < buffer_size) {
        FUZZ_CHECK(status == ERROR_NONE);
        FUZZ_CHECK(std::memcmp(buffer.data(), storage.path.c_str(), storage.path.size() + 1) == 0);
        FUZZ_CHECK(buffer.is_untouched_from(storage.path.size() + 1, FILL));
    } else {
        FUZZ_CHECK(status == ERROR_BUFFER_OVERFLOW);
        FUZZ_CHECK(buffer.is_untouched_from(0, FILL));
    }
    return 0;
}
