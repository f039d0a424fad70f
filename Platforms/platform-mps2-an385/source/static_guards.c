// Guards of C++ function-local statics across tasks: the C++ library's own
// guards assume a single thread. One recursive RTOS mutex, made before main,
// serialises the first initialisation of every such object once the
// scheduler runs (recursive, since one initialiser may use another static);
// before that there is only one thread of control and nothing to lock.
#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include <stdint.h>

static SemaphoreHandle_t guard_mutex;

void static_guards_init(void) {
    guard_mutex = xSemaphoreCreateRecursiveMutex();
}

static int locking(void) {
    return guard_mutex != NULL && xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED;
}

// The guard's first byte is non-zero once its object is initialised.
int __cxa_guard_acquire(uint32_t* guard) {
    if (*(volatile uint8_t*)guard != 0) return 0;
    if (locking()) xSemaphoreTakeRecursive(guard_mutex, portMAX_DELAY);
    if (*(volatile uint8_t*)guard != 0) {
        if (locking()) xSemaphoreGiveRecursive(guard_mutex);
        return 0;
    }
    return 1;
}

void __cxa_guard_release(uint32_t* guard) {
    *(volatile uint8_t*)guard = 1;
    if (locking()) xSemaphoreGiveRecursive(guard_mutex);
}

void __cxa_guard_abort(uint32_t* guard) {
    (void)guard;
    if (locking()) xSemaphoreGiveRecursive(guard_mutex);
}
