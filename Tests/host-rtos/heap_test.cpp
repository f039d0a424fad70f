// The RTOS heap: first fit, merging of free neighbours, and creation that
// fails cleanly when the heap is exhausted.
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <event_groups.h>
#include <semphr.h>
#include <timers.h>

#include <cstdint>
#include <vector>

using namespace host_rtos_test;

namespace {

// Takes every block of `size` bytes the heap still has; gives them back on destruction.
struct Exhaustion {
    std::vector<void*> blocks;
    explicit Exhaustion(size_t size) {
        while (void* block = pvPortMalloc(size)) blocks.push_back(block);
    }
    void release_one() {
        vPortFree(blocks.back());
        blocks.pop_back();
    }
    ~Exhaustion() {
        for (void* block : blocks) vPortFree(block);
    }
};

} // namespace

TEST_CASE("allocations are aligned to portBYTE_ALIGNMENT, disjoint, and zero bytes give null") {
    CHECK_EQ(pvPortMalloc(0), nullptr);
    CHECK_EQ(pvPortMalloc(static_cast<size_t>(configTOTAL_HEAP_SIZE) + 1), nullptr);
    void* a = pvPortMalloc(1);
    void* b = pvPortMalloc(100);
    REQUIRE(a != nullptr);
    REQUIRE(b != nullptr);
    // 16 on the host RTOS, as the host's own allocator gives; 8 on FreeRTOS's POSIX port.
    CHECK_EQ(reinterpret_cast<uintptr_t>(a) % portBYTE_ALIGNMENT, 0u);
    CHECK_EQ(reinterpret_cast<uintptr_t>(b) % portBYTE_ALIGNMENT, 0u);
    CHECK_GE(static_cast<char*>(b) - static_cast<char*>(a), 16);
    vPortFree(a);
    vPortFree(b);
    vPortFree(nullptr);
}

TEST_CASE("freed neighbours merge, so a larger block fits where two small ones were") {
    const size_t free_before = xPortGetFreeHeapSize();
    {
        Exhaustion exhaustion(256);
        // Two neighbours: the second starts right after the first and its header.
        size_t index = 0;
        while (index + 1 < exhaustion.blocks.size() &&
               static_cast<char*>(exhaustion.blocks[index + 1]) - static_cast<char*>(exhaustion.blocks[index]) != 256 + 16) {
            index++;
        }
        REQUIRE_LT(index + 1, exhaustion.blocks.size());
        void* first = exhaustion.blocks[index];
        void* second = exhaustion.blocks[index + 1];
        exhaustion.blocks.erase(exhaustion.blocks.begin() + static_cast<long>(index), exhaustion.blocks.begin() + static_cast<long>(index) + 2);
        CHECK_EQ(pvPortMalloc(512), nullptr);
        // Freed in either order, the two become one block.
        vPortFree(second);
        vPortFree(first);
        void* merged = pvPortMalloc(512);
        CHECK_EQ(merged, first);
        exhaustion.blocks.push_back(merged);
    }
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

TEST_CASE("the minimum ever free size remembers the low point") {
    const size_t free_before = xPortGetFreeHeapSize();
    void* big = pvPortMalloc(64 * 1024);
    REQUIRE(big != nullptr);
    const size_t low = xPortGetFreeHeapSize();
    vPortFree(big);
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
    CHECK_LE(xPortGetMinimumEverFreeHeapSize(), low);
}

TEST_CASE("every creation fails cleanly on an exhausted heap") {
    Exhaustion exhaustion(64);
    // The smallest blocks take the rest, whatever fragment the large ones left.
    Exhaustion remainder(1);
    const size_t free_left = xPortGetFreeHeapSize();
    CHECK_EQ(xQueueCreate(1, sizeof(int)), nullptr);
    CHECK_EQ(xSemaphoreCreateMutex(), nullptr);
    CHECK_EQ(xSemaphoreCreateRecursiveMutex(), nullptr);
    CHECK_EQ(xSemaphoreCreateBinary(), nullptr);
    CHECK_EQ(xSemaphoreCreateCounting(3, 0), nullptr);
    CHECK_EQ(xEventGroupCreate(), nullptr);
    CHECK_EQ(xTimerCreate("t", 10, pdFALSE, nullptr, [](TimerHandle_t) {}), nullptr);
    TaskHandle_t task = reinterpret_cast<TaskHandle_t>(&exhaustion);
    CHECK_EQ(xTaskCreate([](void*) {}, "none", 16, nullptr, 1, &task), errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY);
    CHECK_EQ(xPortGetFreeHeapSize(), free_left);
}

TEST_CASE("a task whose stack fits but whose record does not leaves nothing behind") {
    const UBaseType_t tasks_before = uxTaskGetNumberOfTasks();
    Exhaustion exhaustion(1024);
    Exhaustion small_holes(16);  // no other room anywhere
    exhaustion.release_one();
    const size_t free_left = xPortGetFreeHeapSize();
    // 120 words take 960 of the 1024 bytes set free: the task record does not fit after them.
    CHECK_EQ(xTaskCreate([](void*) {}, "half", 120, nullptr, 1, nullptr), errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY);
    CHECK_EQ(xPortGetFreeHeapSize(), free_left);
    CHECK_EQ(uxTaskGetNumberOfTasks(), tasks_before);
}

TEST_CASE("task stacks are charged to the heap") {
    TaskSet tasks;
    const size_t free_before = xPortGetFreeHeapSize();
    tasks.spawn("charged", 1, [] {}, 8192);
    CHECK_GE(free_before - xPortGetFreeHeapSize(), 8192u * sizeof(StackType_t));
    let_idle_run();
    CHECK_EQ(xPortGetFreeHeapSize(), free_before);
}

#if defined(__SANITIZE_ADDRESS__)
#include "child_process.h"

TEST_CASE("under AddressSanitizer, memory given back to the RTOS heap may not be touched") {
    const nimbra::test::ChildResult result = nimbra::test::run_in_child([] {
        auto* block = static_cast<volatile char*>(pvPortMalloc(64));
        block[63] = 1;
        vPortFree(const_cast<char*>(block));
        block[0] = 2;
    });
    CHECK_FALSE((result.exited && result.exit_code == 0));
    CHECK_NE(result.err.find("use-after-poison"), std::string::npos);
}

TEST_CASE("under AddressSanitizer, the bytes after an allocation may not be touched") {
    const nimbra::test::ChildResult result = nimbra::test::run_in_child([] {
        auto* block = static_cast<volatile char*>(pvPortMalloc(40));
        block[40] = 1;
    });
    CHECK_NE(result.err.find("use-after-poison"), std::string::npos);
}
#endif
