// The C library's malloc family on the RTOS heap, so that the kernel, C++'s
// new and stdio share one thread-safe heap whose use the RTOS reports. Each
// block carries the start of its allocation and its size in the 8 bytes
// before it (realloc needs the size, aligned blocks the start).
#include <FreeRTOS.h>

#include <errno.h>
#include <reent.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct BlockHeader {
    void* allocation;
    size_t size;
} BlockHeader;

static BlockHeader* header_of(void* block) {
    return (BlockHeader*)block - 1;
}

// `alignment` is a power of two of at least 8.
static void* allocate_aligned(size_t size, size_t alignment) {
    const size_t extra = sizeof(BlockHeader) + (alignment > 8 ? alignment : 0);
    if (size > SIZE_MAX - extra) return NULL;
    char* allocation = pvPortMalloc(size + extra);
    if (allocation == NULL) return NULL;
    uintptr_t block = (uintptr_t)allocation + sizeof(BlockHeader);
    block = (block + alignment - 1) & ~(uintptr_t)(alignment - 1);
    BlockHeader* header = header_of((void*)block);
    header->allocation = allocation;
    header->size = size;
    return (void*)block;
}

void* malloc(size_t size) {
    return allocate_aligned(size, 8);
}

void free(void* block) {
    if (block != NULL) vPortFree(header_of(block)->allocation);
}

void* calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return NULL;
    void* block = malloc(count * size);
    if (block != NULL) memset(block, 0, count * size);
    return block;
}

void* realloc(void* block, size_t size) {
    if (block == NULL) return malloc(size);
    if (size == 0) {
        free(block);
        return NULL;
    }
    void* moved = malloc(size);
    if (moved == NULL) return NULL;
    const size_t old_size = header_of(block)->size;
    memcpy(moved, block, old_size < size ? old_size : size);
    free(block);
    return moved;
}

void* memalign(size_t alignment, size_t size) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return NULL;
    return allocate_aligned(size, alignment < 8 ? 8 : alignment);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (block == NULL) return ENOMEM;
    *result = block;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

// The reentrant forms that the C library calls internally.
void* _malloc_r(struct _reent* reent, size_t size) {
    (void)reent;
    return malloc(size);
}

void _free_r(struct _reent* reent, void* block) {
    (void)reent;
    free(block);
}

void* _calloc_r(struct _reent* reent, size_t count, size_t size) {
    (void)reent;
    return calloc(count, size);
}

void* _realloc_r(struct _reent* reent, void* block, size_t size) {
    (void)reent;
    return realloc(block, size);
}
