#include "heap_usage.h"

#include <FreeRTOS.h>
#include <task.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define SWEEP_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEEP_HAS_ASAN 1
#endif
#endif
#ifdef SWEEP_HAS_ASAN
#include <sanitizer/lsan_interface.h>
// From the sanitizer runtime, which keeps the heap itself; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace nimbra::test {

HeapUsage heap_usage() {
#ifdef SWEEP_HAS_ASAN
    const size_t general = __sanitizer_get_current_allocated_bytes();
#else
    const size_t general = mallinfo2().uordblks;
#endif
    return {general, configTOTAL_HEAP_SIZE - xPortGetFreeHeapSize()};
}

void settle_heaps() {
    vTaskDelay(5);
}

bool finds_no_leak() {
#ifdef SWEEP_HAS_ASAN
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

} // namespace nimbra::test
