/*
 * The kernel's public headers compiled as C: every declaration below is used
 * from this C unit, and the C++ test calls these functions.
 */
#include <nimbra/check.h>
#include <nimbra/concurrent/mutex.h>
#include <nimbra/concurrent/recursive_mutex.h>
#include <nimbra/crash.h>
#include <nimbra/device_listener.h>
#include <nimbra/error.h>
#include <nimbra/log.h>
#include <nimbra/paths.h>
#include <nimbra/system_event.h>

#include <stdbool.h>

/* These prototypes use size_t, bool and error_t through the headers above alone, so a header that
   does not compile as C breaks the build here. */
error_t c_unit_user_data_path(char* buffer, size_t size);
const char* c_unit_error_text(error_t code);
bool c_unit_lock_round_trip(void);
int c_unit_emission_count(void);
int c_unit_notification_count(void);
void c_unit_log(void);

/* Written by the two callbacks below. Each counting function zeroes its own counter before it
   registers, so it can be called again. */
static int emissions;
static int notifications;

static void count_emission(const KernelEvent* event, void* context) {
    (void)event;
    (void)context;
    emissions++;
}

static void count_notification(struct Device* device, DeviceEvent event, void* context) {
    (void)device;
    (void)context;
    /* Other device events leave the counter alone. */
    if (event == DEVICE_EVENT_STARTED) notifications++;
}

error_t c_unit_user_data_path(char* buffer, size_t size) {
    return paths_get_user_data_path(buffer, size);
}

const char* c_unit_error_text(error_t code) {
    return error_to_string(code);
}

bool c_unit_lock_round_trip(void) {
    Mutex mutex;
    RecursiveMutex recursive;
    mutex_construct(&mutex);
    recursive_mutex_construct(&recursive);
    /* With a timeout of 0 the call does not wait, and a mutex just constructed has no other
       holder. */
    bool taken = mutex_try_lock(&mutex, 0);
    mutex_unlock(&mutex);
    recursive_mutex_lock(&recursive);
    /* Asked while the lock is held, so the result is true only if both locks worked. */
    taken = taken && recursive_mutex_is_locked(&recursive);
    recursive_mutex_unlock(&recursive);
    mutex_destruct(&mutex);
    recursive_mutex_destruct(&recursive);
    check(mutex.handle == NULL);
    return taken;
}

int c_unit_emission_count(void) {
    emissions = 0;
    system_event_subscribe(KERNEL_EVENT_SERVICE_STARTED, count_emission, NULL);
    system_event_emit(KERNEL_EVENT_SERVICE_STARTED, NULL, 0);
    /* The counter is read without waiting, so it covers deliveries finished before the callback is
       removed. */
    system_event_unsubscribe(KERNEL_EVENT_SERVICE_STARTED, count_emission);
    return emissions;
}

int c_unit_notification_count(void) {
    notifications = 0;
    device_listener_add(count_notification, NULL);
    device_listener_notify(NULL, DEVICE_EVENT_STARTED);
    device_listener_remove(count_notification);
    return notifications;
}

void c_unit_log(void) {
    /* The variable argument passes through the C side of the logging call. */
    log_generic(LOG_LEVEL_WARNING, "c_unit", "from C: %d", 42);
}
