// Plain and recursive mutexes over RTOS semaphores, with a second task that
// holds the lock. Runs on the virtual clock, so waiting costs no real time.
#include <nimbra/concurrent/mutex.h>
#include <nimbra/concurrent/recursive_mutex.h>

#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include <doctest/doctest.h>

namespace {

// A task of higher priority than the test's that takes a lock at creation
// and gives it back on release().
template <typename Lock>
class LockHolder {
public:
    LockHolder(Lock& lock, void (*take)(Lock*), void (*give)(Lock*)) : lock_(lock), take_(take), give_(give) {
        release_ = xSemaphoreCreateBinary();
        done_ = xSemaphoreCreateBinary();
        // Runs at once, up to its wait for release_.
        REQUIRE_EQ(xTaskCreate(run, "holder", 2048, this, 2, nullptr), pdPASS);
    }

    ~LockHolder() {
        release();
        vSemaphoreDelete(release_);
        vSemaphoreDelete(done_);
    }

    void release() {
        if (is_released_) return;
        is_released_ = true;
        xSemaphoreGive(release_);
        xSemaphoreTake(done_, portMAX_DELAY);
    }

private:
    static void run(void* parameter) {
        auto* self = static_cast<LockHolder*>(parameter);
        self->take_(&self->lock_);
        xSemaphoreTake(self->release_, portMAX_DELAY);
        self->give_(&self->lock_);
        xSemaphoreGive(self->done_);
        vTaskDelete(nullptr);
    }

    Lock& lock_;
    void (*take_)(Lock*);
    void (*give_)(Lock*);
    SemaphoreHandle_t release_ = nullptr;
    SemaphoreHandle_t done_ = nullptr;
    bool is_released_ = false;
};

using MutexHolder = LockHolder<Mutex>;
using RecursiveMutexHolder = LockHolder<RecursiveMutex>;

} // namespace

TEST_CASE("mutex_try_lock takes a free lock and polls a held one without blocking") {
    Mutex mutex {};
    mutex_construct(&mutex);
    REQUIRE_NE(mutex.handle, nullptr);

    CHECK(mutex_try_lock(&mutex, 0));
    mutex_unlock(&mutex);

    {
        MutexHolder holder(mutex, mutex_lock, mutex_unlock);
        // Were a poll to wait, every task would wait for ever here, and the
        // RTOS would end the process with its deadlock report.
        CHECK_FALSE(mutex_try_lock(&mutex, 0));
        // With a timeout it gives up once that many ticks have passed.
        const TickType_t before = xTaskGetTickCount();
        CHECK_FALSE(mutex_try_lock(&mutex, 25));
        CHECK_GE(xTaskGetTickCount() - before, 25u);
    }

    // Released by the holder: free again.
    CHECK(mutex_try_lock(&mutex, 0));
    mutex_unlock(&mutex);
    mutex_destruct(&mutex);
    CHECK_EQ(mutex.handle, nullptr);
}

TEST_CASE("a plain mutex is not re-entrant") {
    Mutex mutex {};
    mutex_construct(&mutex);
    mutex_lock(&mutex);
    CHECK_FALSE(mutex_try_lock(&mutex, 10));
    mutex_unlock(&mutex);
    mutex_destruct(&mutex);
}

TEST_CASE("a recursive mutex counts its takes") {
    RecursiveMutex mutex {};
    recursive_mutex_construct(&mutex);
    REQUIRE_NE(mutex.handle, nullptr);
    CHECK_FALSE(recursive_mutex_is_locked(&mutex));

    recursive_mutex_lock(&mutex);
    CHECK(recursive_mutex_try_lock(&mutex, 0));
    recursive_mutex_unlock(&mutex);
    // Taken twice, given once: still held.
    CHECK(recursive_mutex_is_locked(&mutex));
    recursive_mutex_unlock(&mutex);
    CHECK_FALSE(recursive_mutex_is_locked(&mutex));

    recursive_mutex_destruct(&mutex);
    CHECK_EQ(mutex.handle, nullptr);
}

TEST_CASE("a recursive mutex held by another task is locked for the caller too, and cannot be taken") {
    RecursiveMutex mutex {};
    recursive_mutex_construct(&mutex);
    {
        RecursiveMutexHolder holder(mutex, recursive_mutex_lock, recursive_mutex_unlock);
        CHECK(recursive_mutex_is_locked(&mutex));
        CHECK_FALSE(recursive_mutex_try_lock(&mutex, 0));
        holder.release();
        CHECK_FALSE(recursive_mutex_is_locked(&mutex));
    }
    CHECK(recursive_mutex_try_lock(&mutex, 0));
    recursive_mutex_unlock(&mutex);
    recursive_mutex_destruct(&mutex);
}

TEST_CASE("a recursive mutex that another task took twice and gave back once is still held") {
    RecursiveMutex mutex {};
    recursive_mutex_construct(&mutex);
    {
        RecursiveMutexHolder holder(
            mutex,
            [](RecursiveMutex* lock) {
                recursive_mutex_lock(lock);
                recursive_mutex_lock(lock);
                recursive_mutex_unlock(lock);
            },
            recursive_mutex_unlock);
        CHECK(recursive_mutex_is_locked(&mutex));
        CHECK_FALSE(recursive_mutex_try_lock(&mutex, 0));
    }
    CHECK_FALSE(recursive_mutex_is_locked(&mutex));
    recursive_mutex_destruct(&mutex);
}

TEST_CASE("the scoped guards unlock on every path out of the scope") {
    Mutex mutex {};
    mutex_construct(&mutex);
    RecursiveMutex recursive {};
    recursive_mutex_construct(&recursive);
    const auto leave_early = [&](bool early) {
        nimbra::MutexGuard guard(mutex);
        nimbra::RecursiveMutexGuard recursive_guard(recursive);
        if (early) return 1;
        return 2;
    };
    CHECK_EQ(leave_early(true), 1);
    CHECK_EQ(leave_early(false), 2);
    CHECK(mutex_try_lock(&mutex, 0));
    mutex_unlock(&mutex);
    CHECK_FALSE(recursive_mutex_is_locked(&recursive));
    mutex_destruct(&mutex);
    recursive_mutex_destruct(&recursive);
}
