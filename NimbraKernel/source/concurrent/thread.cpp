#include "nimbra/concurrent/thread.h"

#include "nimbra/concurrent/mutex.h"
#include "nimbra/log.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "nimbra/check.h"

namespace {

constexpr const char* TAG = "Thread";

// Storage slot of every task that a Thread started: the task's own Thread*.
constexpr BaseType_t LOCAL_STORAGE_SELF_POINTER_INDEX = 1;

// One RTOS stack word, in bytes: 8 on a 64-bit host, 4 on a Cortex-M.
constexpr size_t STACK_WORD_SIZE = sizeof(StackType_t);

// The stack size is kept in 16 bits.
constexpr size_t max_stack_size = 65535;

constexpr const char* DEFAULT_NAME = "unnamed";

} // namespace

struct Thread {
    TaskHandle_t taskHandle = nullptr;
    ThreadState state = THREAD_STATE_STOPPED;
    ThreadMainFunction mainFunction = nullptr;
    void* mainFunctionContext = nullptr;
    int32_t returnCode = 0;
    ThreadStateCallback stateCallback = nullptr;
    void* stateCallbackContext = nullptr;
    // Owned copy, from malloc.
    char* name = nullptr;
    uint32_t priority = 4;
    Mutex mutex {};
    uint16_t stackSize = 4096;
    int64_t affinity = -1;

    void lock() { mutex_lock(&mutex); }
    void unlock() { mutex_unlock(&mutex); }
};

namespace {

// The callback runs outside the lock, so that it may call the getters.
void thread_set_state_internal(Thread* thread, ThreadState state) {
    thread->lock();
    thread->state = state;
    const ThreadStateCallback callback = thread->stateCallback;
    void* const context = thread->stateCallbackContext;
    thread->unlock();
    if (callback != nullptr) {
        callback(state, context);
    }
}

const char* thread_get_name_internal(Thread* thread) {
    nimbra::MutexGuard guard(thread->mutex);
    return thread->name;
}

void thread_main_body(void* context) {
    check(context != nullptr);
    auto* thread = static_cast<Thread*>(context);
    check(pvTaskGetThreadLocalStoragePointer(nullptr, LOCAL_STORAGE_SELF_POINTER_INDEX) == nullptr);
    vTaskSetThreadLocalStoragePointer(nullptr, LOCAL_STORAGE_SELF_POINTER_INDEX, thread);

    // The name cannot change before the thread is stopped again.
    log_generic(LOG_LEVEL_INFO, TAG, "Starting %s", thread_get_name_internal(thread));

    check(thread->state == THREAD_STATE_STARTING);
    thread_set_state_internal(thread, THREAD_STATE_RUNNING);

    thread->lock();
    const ThreadMainFunction function = thread->mainFunction;
    void* const function_context = thread->mainFunctionContext;
    thread->unlock();
    const int32_t result = function(function_context);
    thread->lock();
    thread->returnCode = result;
    thread->unlock();

    check(thread->state == THREAD_STATE_RUNNING);
    thread_set_state_internal(thread, THREAD_STATE_STOPPED);
    // Stopped, the thread may be renamed by another task: read the name under the lock.
    thread->lock();
    log_generic(LOG_LEVEL_INFO, TAG, "Stopped %s", thread->name);
    thread->unlock();

    vTaskSetThreadLocalStoragePointer(nullptr, LOCAL_STORAGE_SELF_POINTER_INDEX, nullptr);
    // The null handle is what thread_join waits for: after this the Thread may
    // be freed, so the task touches it no more.
    thread->lock();
    thread->taskHandle = nullptr;
    thread->unlock();
    vTaskDelete(nullptr);
}

} // namespace

Thread* thread_alloc(void) {
    char* name = strdup(DEFAULT_NAME);
    if (name == nullptr) {
        return nullptr;
    }
    auto* thread = new (std::nothrow) Thread();
    if (thread == nullptr) {
        free(name);
        return nullptr;
    }
    thread->name = name;
    mutex_construct(&thread->mutex);
    // The lock comes from the RTOS heap, which may be exhausted as well.
    if (thread->mutex.handle == nullptr) {
        free(name);
        delete thread;
        return nullptr;
    }
    return thread;
}

Thread* thread_alloc_full(const char* name, uint16_t stack_size, ThreadMainFunction function, void* context,
                          int64_t affinity) {
    Thread* thread = thread_alloc();
    if (thread == nullptr) {
        return nullptr;
    }
    thread_set_name(thread, name);
    // A name that could not be copied is out of memory too, not a thread with the default name.
    if (strcmp(thread->name, name) != 0) {
        thread_free(thread);
        return nullptr;
    }
    thread_set_stack_size(thread, stack_size);
    thread_set_main_function(thread, function, context);
    thread_set_affinity(thread, affinity);
    return thread;
}

void thread_free(Thread* thread) {
    check(thread);
    thread->lock();
    check(thread->state == THREAD_STATE_STOPPED);
    check(thread->taskHandle == nullptr);
    thread->unlock();
    mutex_destruct(&thread->mutex);
    free(thread->name);
    delete thread;
}

void thread_set_name(Thread* thread, const char* name) {
    check(name != nullptr);
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_STOPPED);
    char* copy = strdup(name);
    if (copy == nullptr) {
        log_generic(LOG_LEVEL_ERROR, TAG, "Out of memory: %s keeps its name", thread->name);
        return;
    }
    free(thread->name);
    thread->name = copy;
}

void thread_set_stack_size(Thread* thread, size_t stack_size) {
    check(stack_size > 0);
    // A larger value would be cut to 16 bits: a smaller stack than asked for.
    check(stack_size <= max_stack_size);
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_STOPPED);
    thread->stackSize = static_cast<uint16_t>(stack_size);
}

void thread_set_affinity(Thread* thread, int64_t affinity) {
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_STOPPED);
    thread->affinity = affinity;
}

void thread_set_main_function(Thread* thread, ThreadMainFunction function, void* context) {
    check(function != nullptr);
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_STOPPED);
    thread->mainFunction = function;
    thread->mainFunctionContext = context;
}

void thread_set_priority(Thread* thread, uint32_t priority) {
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_STOPPED);
    thread->priority = priority;
}

void thread_set_state_callback(Thread* thread, ThreadStateCallback callback, void* context) {
    check(callback != nullptr);
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_STOPPED);
    thread->stateCallback = callback;
    thread->stateCallbackContext = context;
}

ThreadState thread_get_state(Thread* thread) {
    nimbra::MutexGuard guard(thread->mutex);
    return thread->state;
}

error_t thread_start(Thread* thread) {
    thread->lock();
    check(thread->mainFunction != nullptr);
    check(thread->state == THREAD_STATE_STOPPED);
    check(thread->stackSize);
    thread->unlock();

    thread_set_state_internal(thread, THREAD_STATE_STARTING);

    thread->lock();
    const uint16_t stack_size = thread->stackSize;
    const uint32_t priority = thread->priority;
    // Read for platforms that pin tasks to cores; this one creates every task alike.
    [[maybe_unused]] const int64_t affinity = thread->affinity;
    const char* name = thread->name;
    thread->unlock();

    // The RTOS writes taskHandle before the new task can run; the lock is not
    // held here because a task of higher priority runs inside this call.
    const BaseType_t created = xTaskCreate(thread_main_body, name,
                                           static_cast<configSTACK_DEPTH_TYPE>(stack_size / STACK_WORD_SIZE),
                                           thread, priority, &thread->taskHandle);
    if (created == pdPASS) {
        return ERROR_NONE;
    }

    thread_set_state_internal(thread, THREAD_STATE_STOPPED);
    thread->lock();
    thread->taskHandle = nullptr;
    thread->unlock();
    return ERROR_UNDEFINED;
}

error_t thread_join(Thread* thread, TickType_t timeout, TickType_t pollInterval) {
    check(thread_get_current() != thread);
    const TickType_t start = get_ticks();
    while (thread_get_task_handle(thread) != nullptr) {
        delay_ticks(pollInterval);
        if (get_ticks() - start > timeout) {
            return ERROR_TIMEOUT;
        }
    }
    return ERROR_NONE;
}

TaskHandle_t thread_get_task_handle(Thread* thread) {
    nimbra::MutexGuard guard(thread->mutex);
    return thread->taskHandle;
}

int32_t thread_get_return_code(Thread* thread) {
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_STOPPED);
    return thread->returnCode;
}

uint64_t thread_get_stack_space(Thread* thread) {
    nimbra::MutexGuard guard(thread->mutex);
    check(thread->state == THREAD_STATE_RUNNING);
    return static_cast<uint64_t>(uxTaskGetStackHighWaterMark(thread->taskHandle)) * STACK_WORD_SIZE;
}

Thread* thread_get_current(void) {
    return static_cast<Thread*>(pvTaskGetThreadLocalStoragePointer(nullptr, LOCAL_STORAGE_SELF_POINTER_INDEX));
}
