// The program's code is the executable's loaded code segments (the first
// object dl_iterate_phdr reports). The C library, the C++ runtime, the
// unwinder, the loader, the vDSO and, as gcc links them, the sanitizer
// runtimes are shared objects outside it. Clang links a sanitizer runtime
// into the executable: its functions (by their names, and for local ones by
// the runtime's source files) are read from the executable's symbol table,
// and the runs of them in address order are left out.
#include "program_code.h"

#include <elf.h>
#include <algorithm>
#include <new>
#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
// Present when a sanitizer runtime is linked in (weak: null otherwise).
void __asan_init(void) __attribute__((weak));
void __tsan_init(void) __attribute__((weak));
void __ubsan_handle_add_overflow(void) __attribute__((weak));
}

namespace host_rtos {

namespace {

constexpr int MAX_CODE_RANGES = 8;

struct CodeRange {
    uintptr_t start;
    uintptr_t end;
};

// Found once before any task runs and only read afterwards (also from the handler).
CodeRange code_ranges[MAX_CODE_RANGES];
int code_range_count = 0;
uintptr_t load_bias = 0;

int find_segments(dl_phdr_info* info, size_t, void*) {
    load_bias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum && code_range_count < MAX_CODE_RANGES; i++) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        code_ranges[code_range_count++] = CodeRange {start, start + header.p_memsz};
    }
    return 1;  // the first object is the program itself
}

__attribute__((no_sanitize("address", "thread", "undefined"))) bool is_in_segments(uintptr_t pc) {
    for (int i = 0; i < code_range_count; i++) {
        if (pc >= code_ranges[i].start && pc < code_ranges[i].end) return true;
    }
    return false;
}

bool is_linked_in(void (*symbol)(void)) {
    return symbol != nullptr && is_in_segments(reinterpret_cast<uintptr_t>(symbol));
}

bool has_prefix(const char* name, const char* const* prefixes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        if (strncmp(name, prefixes[i], strlen(prefixes[i])) == 0) return true;
    }
    return false;
}

// A function of a sanitizer runtime: by its name, or for a local one by the
// source file it comes from.
bool is_runtime_function(const char* name, const char* file) {
    static const char* const names[] = {
        "__asan", "__tsan", "__ubsan", "__lsan", "__sanitizer", "__interceptor_", "___interceptor_",
        "__interception", "__sancov", "_ZN11__sanitizer", "_ZN6__asan", "_ZN6__tsan", "_ZN7__ubsan",
        "_ZN6__lsan", "_ZN14__interception", "_ZN8__sancov",
    };
    static const char* const files[] = {"asan_", "tsan_", "ubsan_", "lsan_", "sanitizer_", "interception_", "sancov_"};
    return has_prefix(name, names, sizeof(names) / sizeof(names[0])) ||
           (file != nullptr && has_prefix(file, files, sizeof(files) / sizeof(files[0])));
}

struct Function {
    uintptr_t start;
    uintptr_t end;
    bool is_runtime;
};

// Runs of runtime functions among all the executable's functions, in address
// order (kept for the life of the process).
CodeRange* runtime_ranges = nullptr;
size_t runtime_range_count = 0;

// Calls visit(start, end, is_runtime) for each function of the symbol table.
template <typename Visit>
void for_each_function(const uint8_t* bytes, Visit visit) {
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(bytes);
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(bytes + header->e_shoff);
    for (int i = 0; i < header->e_shnum; i++) {
        if (sections[i].sh_type != SHT_SYMTAB) continue;
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(bytes + sections[i].sh_offset);
        const char* names = reinterpret_cast<const char*>(bytes + sections[sections[i].sh_link].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(ElfW(Sym));
        const char* source_file = nullptr;  // of the local symbols that follow
        for (size_t j = 0; j < count; j++) {
            const ElfW(Sym)& symbol = symbols[j];
            const int type = ELF64_ST_TYPE(symbol.st_info);
            if (type == STT_FILE) source_file = names + symbol.st_name;
            if (type != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_size == 0) continue;
            const bool is_local = ELF64_ST_BIND(symbol.st_info) == STB_LOCAL;
            const uintptr_t start = load_bias + symbol.st_value;
            visit(start, start + symbol.st_size,
                  is_runtime_function(names + symbol.st_name, is_local ? source_file : nullptr));
        }
    }
}

bool find_runtime_ranges(const uint8_t* bytes) {
    size_t count = 0;
    for_each_function(bytes, [&](uintptr_t, uintptr_t, bool) { count++; });
    if (count == 0) return false;
    auto* functions = new (std::nothrow) Function[count];
    runtime_ranges = new (std::nothrow) CodeRange[count];
    if (functions == nullptr || runtime_ranges == nullptr) {
        delete[] functions;
        return false;
    }
    size_t filled = 0;
    for_each_function(bytes, [&](uintptr_t start, uintptr_t end, bool is_runtime) {
        functions[filled++] = Function {start, end, is_runtime};
    });
    std::sort(functions, functions + count, [](const Function& a, const Function& b) { return a.start < b.start; });
    bool is_in_run = false;
    for (size_t i = 0; i < count; i++) {
        const Function& function = functions[i];
        if (!function.is_runtime) {
            is_in_run = false;
        } else if (is_in_run) {
            CodeRange& run = runtime_ranges[runtime_range_count - 1];
            if (function.end > run.end) run.end = function.end;
        } else {
            runtime_ranges[runtime_range_count++] = CodeRange {function.start, function.end};
            is_in_run = true;
        }
    }
    delete[] functions;
    return true;
}

bool read_runtime_ranges() {
    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    void* image = MAP_FAILED;
    if (fstat(file, &status) == 0) image = mmap(nullptr, status.st_size, PROT_READ, MAP_PRIVATE, file, 0);
    close(file);
    if (image == MAP_FAILED) return false;
    const bool is_found = find_runtime_ranges(static_cast<const uint8_t*>(image));
    munmap(image, status.st_size);
    return is_found;
}

__attribute__((no_sanitize("address", "thread", "undefined"))) bool is_runtime_code(uintptr_t pc) {
    size_t low = 0;
    size_t high = runtime_range_count;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (pc < runtime_ranges[middle].start) {
            high = middle;
        } else if (pc >= runtime_ranges[middle].end) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

} // namespace

bool find_program_code() {
    dl_iterate_phdr(find_segments, nullptr);
    if (is_linked_in(__asan_init) || is_linked_in(__tsan_init) || is_linked_in(__ubsan_handle_add_overflow)) {
        return read_runtime_ranges();
    }
    return true;
}

__attribute__((no_sanitize("address", "thread", "undefined"))) bool is_program_code(uintptr_t pc) {
    return is_in_segments(pc) && !is_runtime_code(pc);
}

} // namespace host_rtos
