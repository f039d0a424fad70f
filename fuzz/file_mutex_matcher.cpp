// file_mutex_get against a reference written from the three matching rules:
// the path equals the entry; the entry is "/" and the path begins with '/';
// the path begins with the entry followed by '/'. The first registered entry
// that matches wins, and the first registration of a path text wins.
// Input: up to eight registered paths, then the paths looked up.
#include "fuzz_support.h"

#include "filesystem/file_mutex_entries.h"
#include "nimbra/filesystem/file_mutex.h"

#include <algorithm>

using nimbra::fuzz::FuzzInput;

namespace {

template <int N>
void lock_number() {}

constexpr void (*LOCKS[])() = {lock_number<0>, lock_number<1>, lock_number<2>, lock_number<3>,
                               lock_number<4>, lock_number<5>, lock_number<6>, lock_number<7>};

struct Registered {
    std::string path;
    void (*lock)();
};

bool matches(const std::string& entry, const std::string& path) {
    if (path == entry) return true;
    if (entry == "/" && !path.empty() && path[0] == '/') return true;
    return path.size() > entry.size() && path.compare(0, entry.size(), entry) == 0 && path[entry.size()] == '/';
}

void (*reference_lock(const std::vector<Registered>& registered, const std::string& path))() {
    for (const Registered& entry : registered) {
        if (matches(entry.path, path)) return entry.lock;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // Entries are never removed by the kernel; each input starts from an empty list.
    nimbra::get_mutex_entries().entries.clear();

    std::vector<Registered> registered;
    const int entries = input.byte() % 9;
    for (int i = 0; i < entries; i++) {
        const std::string path = input.text(32);
        const FileMutex mutex {LOCKS[i], nullptr, nullptr};
        file_mutex_register(&mutex, path.c_str());
        const bool is_known = std::any_of(registered.begin(), registered.end(),
                                          [&](const Registered& entry) { return entry.path == path; });
        if (!is_known) registered.push_back({path, LOCKS[i]});
    }
    while (!input.is_empty()) {
        const std::string path = input.text(64);
        const FileMutex found = file_mutex_get(path.c_str());
        FUZZ_CHECK(found.lock == reference_lock(registered, path));
        FUZZ_CHECK(found.try_lock == nullptr && found.unlock == nullptr);
    }
    return 0;
}
