// The RTOS heap: configTOTAL_HEAP_SIZE bytes in a static array, first fit over
// a free list kept in address order so that a freed block merges with free
// neighbours. Each block starts with a 16-byte header holding its size.
// It needs no constructor, so it works during static initialisation.
// A test hook (vHostRtosSetHeapFailureHook) may refuse chosen allocations.
// Under AddressSanitizer free memory and the padding after each allocation
// are poisoned, so that a use after vPortFree (a deleted queue, a reclaimed
// task) is reported as it would be for the C library's heap.
#include "heap.h"

#include "handover.h"

#include "FreeRTOS.h"
#include "host_rtos.h"

#include <atomic>
#include <pthread.h>
#include <stdint.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define HEAP_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define HEAP_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define HEAP_POISON(address, size) ((void)(address), (void)(size))
#define HEAP_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace host_rtos {

namespace {

struct Block {
    Block* next_free;  // null while allocated
    size_t size;       // bytes including this header; top bit set while allocated
};

constexpr size_t ALIGNMENT = portBYTE_ALIGNMENT;
constexpr size_t HEADER_SIZE = (sizeof(Block) + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
constexpr size_t ALLOCATED_BIT = static_cast<size_t>(1) << (sizeof(size_t) * 8 - 1);
// A split leaves a free block only when it can hold a header and some payload.
constexpr size_t MIN_SPLIT_SIZE = 2 * HEADER_SIZE;

alignas(portBYTE_ALIGNMENT) uint8_t heap_area[configTOTAL_HEAP_SIZE];

pthread_mutex_t heap_mutex = PTHREAD_MUTEX_INITIALIZER;
constinit Block free_start {nullptr, 0};  // head of the free list, not in the heap
Block* free_end = nullptr;      // end marker at the top of the heap
bool is_initialised = false;
size_t free_bytes = 0;
size_t minimum_ever_free_bytes = 0;

// Asked before every allocation while set; constant-initialised.
std::atomic<BaseType_t (*)(size_t)> failure_hook {nullptr};

void initialise() {
    auto* first = reinterpret_cast<Block*>(heap_area);
    auto* end = reinterpret_cast<Block*>(heap_area + configTOTAL_HEAP_SIZE - HEADER_SIZE);
    first->size = static_cast<size_t>(reinterpret_cast<uint8_t*>(end) - heap_area);
    first->next_free = end;
    end->size = 0;
    end->next_free = nullptr;
    free_start.next_free = first;
    free_end = end;
    HEAP_POISON(reinterpret_cast<uint8_t*>(first) + HEADER_SIZE, first->size - HEADER_SIZE);
    free_bytes = first->size;
    minimum_ever_free_bytes = free_bytes;
    is_initialised = true;
}

uint8_t* bytes(Block* block) { return reinterpret_cast<uint8_t*>(block); }

// Inserts a free block in address order and merges it with its neighbours.
void insert_free(Block* block) {
    Block* before = &free_start;
    while (before->next_free < block) before = before->next_free;
    if (before != &free_start && bytes(before) + before->size == bytes(block)) {
        before->size += block->size;
        HEAP_POISON(block, HEADER_SIZE);  // now inside the payload of before
        block = before;
    }
    Block* after = before->next_free;
    if (after != free_end && bytes(block) + block->size == bytes(after)) {
        block->size += after->size;
        block->next_free = after->next_free;
        HEAP_POISON(after, HEADER_SIZE);
    } else {
        block->next_free = after;
    }
    if (block != before) before->next_free = block;
}

} // namespace

// Marked as RTOS code throughout, so that no task is switched away while it
// holds the heap (preemption.cpp).
void heap_lock() {
    enter_rtos_code();
    pthread_mutex_lock(&heap_mutex);
}
void heap_unlock() {
    pthread_mutex_unlock(&heap_mutex);
    leave_rtos_code();
}

} // namespace host_rtos

using namespace host_rtos;

extern "C" void* pvPortMalloc(size_t xWantedSize) {
    if (xWantedSize == 0 || xWantedSize > configTOTAL_HEAP_SIZE) return nullptr;
    BaseType_t (*const refuse)(size_t) = failure_hook.load(std::memory_order_acquire);
    if (refuse != nullptr && refuse(xWantedSize) != pdFALSE) return nullptr;
    const size_t wanted = (xWantedSize + HEADER_SIZE + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    heap_lock();
    if (!is_initialised) initialise();
    Block* before = &free_start;
    Block* block = free_start.next_free;
    while (block != free_end && block->size < wanted) {
        before = block;
        block = block->next_free;
    }
    if (block == free_end) {
        heap_unlock();
        return nullptr;
    }
    before->next_free = block->next_free;
    if (block->size - wanted >= MIN_SPLIT_SIZE) {
        auto* rest = reinterpret_cast<Block*>(bytes(block) + wanted);
        HEAP_UNPOISON(rest, HEADER_SIZE);
        rest->size = block->size - wanted;
        block->size = wanted;
        insert_free(rest);
    }
    free_bytes -= block->size;
    if (free_bytes < minimum_ever_free_bytes) minimum_ever_free_bytes = free_bytes;
    block->size |= ALLOCATED_BIT;
    block->next_free = nullptr;
    HEAP_UNPOISON(bytes(block) + HEADER_SIZE, xWantedSize);
    heap_unlock();
    return bytes(block) + HEADER_SIZE;
}

extern "C" void vPortFree(void* pv) {
    if (pv == nullptr) return;
    auto* block = reinterpret_cast<Block*>(static_cast<uint8_t*>(pv) - HEADER_SIZE);
    // A pointer that did not come from pvPortMalloc, or a second free.
    configASSERT(static_cast<uint8_t*>(pv) > heap_area && static_cast<uint8_t*>(pv) < heap_area + configTOTAL_HEAP_SIZE);
    configASSERT((block->size & ALLOCATED_BIT) != 0 && block->next_free == nullptr);
    heap_lock();
    block->size &= ~ALLOCATED_BIT;
    HEAP_POISON(bytes(block) + HEADER_SIZE, block->size - HEADER_SIZE);
    free_bytes += block->size;
    insert_free(block);
    heap_unlock();
}

extern "C" size_t xPortGetFreeHeapSize(void) {
    heap_lock();
    if (!is_initialised) initialise();
    const size_t result = free_bytes;
    heap_unlock();
    return result;
}

extern "C" size_t xPortGetMinimumEverFreeHeapSize(void) {
    heap_lock();
    if (!is_initialised) initialise();
    const size_t result = minimum_ever_free_bytes;
    heap_unlock();
    return result;
}

extern "C" void vHostRtosSetHeapFailureHook(BaseType_t (*xRefuse)(size_t xWantedSize)) {
    failure_hook.store(xRefuse, std::memory_order_release);
}
