// Cases of what the platform gives the C library on the device, run under
// QEMU: the malloc family on the RTOS heap, the bounded _sbrk, the clock from
// the tick, no files, the console's descriptors; and a kernel thread's stack
// counted in the RTOS's own stack words.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "nimbra/concurrent/thread.h"

#include <FreeRTOS.h>
#include <task.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

extern "C" void* _sbrk(ptrdiff_t increment);

namespace {

bool aligned(const void* block, size_t alignment) {
    return reinterpret_cast<uintptr_t>(block) % alignment == 0;
}

} // namespace

TEST_CASE("malloc and free take from the RTOS heap and give it back") {
    const size_t before = xPortGetFreeHeapSize();
    void* block = std::malloc(1000);
    REQUIRE(block != nullptr);
    CHECK(aligned(block, 8));
    CHECK_LE(xPortGetFreeHeapSize(), before - 1000);
    std::free(block);
    CHECK_EQ(xPortGetFreeHeapSize(), before);
    std::free(nullptr);
}

TEST_CASE("a block larger than the RTOS heap is refused") {
    CHECK(std::malloc(configTOTAL_HEAP_SIZE + 1) == nullptr);
    // Volatile, so that the compiler does not see the sizes that cannot be.
    volatile size_t count = SIZE_MAX / 2;
    CHECK(std::calloc(count, 4) == nullptr);
    volatile size_t huge = SIZE_MAX - 4;
    CHECK(std::malloc(huge) == nullptr);
}

TEST_CASE("calloc clears, realloc keeps the contents up to the smaller size") {
    auto* bytes = static_cast<unsigned char*>(std::calloc(64, 1));
    REQUIRE(bytes != nullptr);
    for (int i = 0; i < 64; i++) CHECK_EQ(bytes[i], 0);
    for (int i = 0; i < 64; i++) bytes[i] = static_cast<unsigned char>(i);
    bytes = static_cast<unsigned char*>(std::realloc(bytes, 4096));
    REQUIRE(bytes != nullptr);
    for (int i = 0; i < 64; i++) CHECK_EQ(bytes[i], i);
    bytes = static_cast<unsigned char*>(std::realloc(bytes, 16));
    REQUIRE(bytes != nullptr);
    for (int i = 0; i < 16; i++) CHECK_EQ(bytes[i], i);
    CHECK(std::realloc(bytes, 0) == nullptr);
}

TEST_CASE("aligned blocks have the alignment asked for and free normally") {
    // The figures are checked after the loop: the case runner's own
    // assertions may allocate the first time they run.
    const size_t before = xPortGetFreeHeapSize();
    size_t misaligned = 0;
    size_t refused = 0;
    for (size_t alignment : {8u, 16u, 64u, 256u, 4096u}) {
        void* block = nullptr;
        if (posix_memalign(&block, alignment, 100) != 0) {
            refused = alignment;
            continue;
        }
        if (!aligned(block, alignment)) misaligned = alignment;
        std::memset(block, 0x5A, 100);
        std::free(block);
    }
    CHECK_EQ(refused, 0u);
    CHECK_EQ(misaligned, 0u);
    void* block = nullptr;
    CHECK_EQ(posix_memalign(&block, 24, 100), EINVAL);
    CHECK_EQ(xPortGetFreeHeapSize(), before);
}

TEST_CASE("_sbrk hands out its region and no more") {
    void* start = _sbrk(0);
    CHECK(_sbrk(512) == start);
    CHECK(_sbrk(1 << 20) == reinterpret_cast<void*>(-1));
    CHECK_EQ(errno, ENOMEM);
    CHECK(_sbrk(-512) != reinterpret_cast<void*>(-1));
    CHECK(_sbrk(0) == start);
}

TEST_CASE("the clock is the tick since the scheduler started") {
    timeval first {};
    REQUIRE_EQ(gettimeofday(&first, nullptr), 0);
    vTaskDelay(pdMS_TO_TICKS(120));
    timeval second {};
    REQUIRE_EQ(gettimeofday(&second, nullptr), 0);
    const long elapsed_ms = (second.tv_sec - first.tv_sec) * 1000 + (second.tv_usec - first.tv_usec) / 1000;
    CHECK_GE(elapsed_ms, 120);
    CHECK_LE(elapsed_ms, 122);
    const TickType_t now = xTaskGetTickCount();
    CHECK_LE(second.tv_sec * 1000 + second.tv_usec / 1000, static_cast<long>(now * portTICK_PERIOD_MS));
}

TEST_CASE("there are no files, and the console is no terminal") {
    errno = 0;
    CHECK_EQ(open("data/settings.properties", O_RDONLY), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK(std::fopen("data/x", "w") == nullptr);
    CHECK_EQ(isatty(1), 0);
    CHECK_EQ(write(7, "x", 1), -1);
    CHECK_EQ(errno, EBADF);
    CHECK_EQ(write(1, "", 0), 0);
}

TEST_CASE("C++ allocation goes to the same heap") {
    const size_t before = xPortGetFreeHeapSize();
    // Kept where the compiler cannot see it go, so that it does not drop the pair.
    static int* volatile numbers;
    numbers = new int[100];
    CHECK_LT(xPortGetFreeHeapSize(), before);
    delete[] numbers;
    CHECK_EQ(xPortGetFreeHeapSize(), before);
}

namespace {

// While it runs: the least free stack of the thread itself, in bytes.
uint64_t stack_space_seen = 0;

int32_t measure_own_stack(void*) {
    stack_space_seen = thread_get_stack_space(thread_get_current());
    return 7;
}

} // namespace

TEST_CASE("a kernel thread gets its stack size in bytes, in 4-byte stack words") {
    Thread* thread = thread_alloc_full("stack-probe", 4096, measure_own_stack, nullptr, -1);
    REQUIRE(thread != nullptr);
    REQUIRE_EQ(thread_start(thread), ERROR_NONE);
    REQUIRE_EQ(thread_join(thread, pdMS_TO_TICKS(1000), 1), ERROR_NONE);
    CHECK_EQ(thread_get_return_code(thread), 7);
    // 1024 words of 4 bytes: most of 4096 bytes is still free (8-byte words would give 2048 bytes).
    CHECK_LE(stack_space_seen, 4096u);
    CHECK_GT(stack_space_seen, 3000u);
    thread_free(thread);
}

namespace {

struct Arguments {
    int argc;
    char** argv;
};

void case_task(void* parameter) {
    auto* arguments = static_cast<Arguments*>(parameter);
    doctest::Context context(arguments->argc, arguments->argv);
    std::exit(context.run());
}

} // namespace

int main(int argc, char** argv) {
    static Arguments arguments;
    arguments = {argc, argv};
    xTaskCreate(case_task, "cases", 4096, &arguments, 1, nullptr);
    vTaskStartScheduler();
    return 1;
}
