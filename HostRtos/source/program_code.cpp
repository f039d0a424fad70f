// The program's code is the executable's loaded code segments (the first
// object dl_iterate_phdr reports). The C library, the C++ runtime, the
// unwinder, the loader, the vDSO and, as gcc links them, the sanitizer
// runtimes are shared objects outside it. Clang links a sanitizer runtime
// into the executable, as one block before the program's own objects: its
// extent is read from the executable's symbol table (the functions of the
// runtime's namespaces and interceptors) and left out.
#include "program_code.h"

#include <elf.h>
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
CodeRange runtime_range {0, 0};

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

bool is_runtime_name(const char* name) {
    static const char* const prefixes[] = {
        "__asan",  "__tsan",        "__ubsan",         "__lsan",          "__sanitizer",     "__interceptor_",
        "___interceptor_", "__interception", "__sancov", "_ZN11__sanitizer", "_ZN6__asan", "_ZN6__tsan",
        "_ZN7__ubsan", "_ZN6__lsan", "_ZN14__interception", "_ZN8__sancov",
    };
    for (const char* prefix : prefixes) {
        if (strncmp(name, prefix, strlen(prefix)) == 0) return true;
    }
    return false;
}

// The extent of the runtime's functions in the executable's symbol table.
bool find_runtime_range() {
    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    void* image = MAP_FAILED;
    if (fstat(file, &status) == 0) image = mmap(nullptr, status.st_size, PROT_READ, MAP_PRIVATE, file, 0);
    close(file);
    if (image == MAP_FAILED) return false;
    const auto* bytes = static_cast<const uint8_t*>(image);
    const auto* header = static_cast<const ElfW(Ehdr)*>(image);
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(bytes + header->e_shoff);
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    for (int i = 0; i < header->e_shnum; i++) {
        if (sections[i].sh_type != SHT_SYMTAB) continue;
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(bytes + sections[i].sh_offset);
        const char* names = reinterpret_cast<const char*>(bytes + sections[sections[i].sh_link].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(ElfW(Sym));
        for (size_t j = 0; j < count; j++) {
            const ElfW(Sym)& symbol = symbols[j];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF) continue;
            if (!is_runtime_name(names + symbol.st_name)) continue;
            const uintptr_t start = load_bias + symbol.st_value;
            if (start < low) low = start;
            if (start + symbol.st_size > high) high = start + symbol.st_size;
        }
    }
    munmap(image, status.st_size);
    if (low >= high) return false;
    runtime_range = CodeRange {low, high};
    // The host RTOS's own code belongs to the program: a block that covers it is no runtime's.
    const auto own = reinterpret_cast<uintptr_t>(&find_program_code);
    return own < low || own >= high;
}

} // namespace

bool find_program_code() {
    dl_iterate_phdr(find_segments, nullptr);
    if (is_linked_in(__asan_init) || is_linked_in(__tsan_init) || is_linked_in(__ubsan_handle_add_overflow)) {
        return find_runtime_range();
    }
    return true;
}

__attribute__((no_sanitize("address", "thread", "undefined"))) bool is_program_code(uintptr_t pc) {
    if (pc >= runtime_range.start && pc < runtime_range.end) return false;
    return is_in_segments(pc);
}

} // namespace host_rtos
