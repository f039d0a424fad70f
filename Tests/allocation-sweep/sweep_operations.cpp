// The sweep's table. Each row's fixtures are file-local objects, reset by the
// row's finish so that every run starts from the same state.
#include "sweep.h"

#include "filesystem/file_mutex_entries.h"

#include "nimbra/concurrent/dispatcher.h"
#include "nimbra/concurrent/thread.h"
#include "nimbra/concurrent/timer.h"
#include "nimbra/device.h"
#include "nimbra/device_listener.h"
#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_controller.h"
#include "nimbra/filesystem/file_mutex.h"
#include "nimbra/filesystem/file_system.h"
#include "nimbra/memory.h"
#include "nimbra/module.h"
#include "nimbra/service/service_manager.h"
#include "nimbra/system_event.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

namespace nimbra::test {

namespace {

// Turns the result of an allocating call into the error_t that a row's operation returns. A null
// pointer reads as out of memory whatever the real cause was.
error_t out_of_memory_if_null(const void* pointer) {
    return pointer != nullptr ? ERROR_NONE : ERROR_OUT_OF_MEMORY;
}

// Joins the pairs into one text, so that a whole state can be compared and shown at once:
// {{"calls", 1}} gives "calls=1 ", with a space after each pair. Booleans are converted to long
// and print as 0 or 1.
std::string flags(std::initializer_list<std::pair<const char*, long>> values) {
    std::string text;
    for (const auto& [name, value] : values) text += std::string(name) + "=" + std::to_string(value) + " ";
    return text;
}

// ---- Devices: a child device of an added parent, its driver allocating
// driver data on start, and one device listener.

Module device_owner {"sweep_device_owner", nullptr, nullptr, nullptr, nullptr, nullptr};
// The null entry ends the list, which is handed over as a bare pointer without a length.
const char* const DEVICE_COMPATIBLE[] = {"sweep,device", nullptr};

// The nothrow form of new gives null instead of throwing, so a refused allocation leaves this hook
// as an error code, before any driver data is set on the device.
error_t start_device(Device* device) {
    int* data = new (std::nothrow) int(1);
    if (data == nullptr) return ERROR_OUT_OF_MEMORY;
    device_set_driver_data(device, data);
    return ERROR_NONE;
}

// Frees the int made by start_device and clears the pointer, so that the device does not keep
// referring to freed memory. Deleting null does nothing, so a device without data passes as well.
error_t stop_device(Device* device) {
    delete static_cast<int*>(device_get_driver_data(device));
    device_set_driver_data(device, nullptr);
    return ERROR_NONE;
}

Driver device_driver {"sweep_device_driver", DEVICE_COMPATIBLE, start_device, stop_device, nullptr, nullptr,
                      &device_owner, nullptr};
Device parent_device {nullptr, "sweep_parent", nullptr, nullptr, nullptr, nullptr};
// Names parent_device as its parent, so the row constructs and adds the parent in its setup, and
// releases the child before the parent in its finish.
Device child_device {nullptr, "sweep_child", nullptr, &parent_device, nullptr, nullptr};

int starts_heard = 0;

// Filters on the child and on the started event, so events of other devices, or later stages of
// the child, leave the count alone.
void count_starts(Device* device, DeviceEvent event, void*) {
    if (device == &child_device && event == DEVICE_EVENT_STARTED) starts_heard++;
}

// Takes the child back from whatever stage it reached, in reverse order: stop, remove, destruct.
// Each step is guarded by its own state query, and those queries are made only once the child is
// known to be constructed. The row uses it both as a step of its own and at the start of its
// finish.
void release_child() {
    if (!device_is_constructed(&child_device)) return;
    if (device_is_ready(&child_device)) (void)device_stop(&child_device);
    if (device_is_added(&child_device)) (void)device_remove(&child_device);
    (void)device_destruct(&child_device);
    starts_heard = 0;
}

// The lambda captures nothing, so that it can be passed as a plain function pointer; the count
// travels through the context argument. Returning true keeps the walk going. A child left in the
// list by a failed operation would raise the result by one.
int count_devices() {
    int count = 0;
    device_for_each(&count, [](Device*, void* context) {
        ++*static_cast<int*>(context);
        return true;
    });
    return count;
}

// ---- Modules: one that brings a driver along and exports a symbol.

const char* const MODULE_COMPATIBLE[] = {"sweep,module", nullptr};
// Declared ahead of its definition because the two objects refer to each other: the driver names
// the module as its owner, and the module's driver list names the driver.
extern Module driver_module;
Driver module_driver {"sweep_module_driver", MODULE_COMPATIBLE, nullptr, nullptr, nullptr, nullptr, &driver_module,
                      nullptr};
Driver* const MODULE_DRIVERS[] = {&module_driver, nullptr};
const int module_value = 5;
// A pair of nulls ends the table. The symbol's value is the address of module_value, not the
// number 5.
const ModuleSymbol MODULE_SYMBOLS[] = {{"sweep_symbol", &module_value}, {nullptr, nullptr}};
Module driver_module {"sweep_module", nullptr, nullptr, MODULE_DRIVERS, MODULE_SYMBOLS, nullptr};

// Compares addresses, so a symbol of the same name that belongs to something else does not count
// as resolved.
bool resolves_module_symbol() {
    const void* symbol = nullptr;
    return module_resolve_symbol_global("sweep_symbol", &symbol) && symbol == &module_value;
}

// ---- A driver on its own.

const char* const LONE_COMPATIBLE[] = {"sweep,lone", nullptr};
Driver lone_driver {"sweep_lone_driver", LONE_COMPATIBLE, nullptr, nullptr, nullptr, nullptr, &device_owner, nullptr};

// Keeps removing until the lookup finds nothing for the compatible string, and destructs only
// afterwards, so that the driver is out of the registry before its internal data goes.
void release_lone_driver() {
    while (driver_find_compatible("sweep,lone") != nullptr) (void)driver_remove(&lone_driver);
    // A set internal pointer is taken as the sign of a constructed driver, here and in the row's
    // state. If the operation failed and left it null, there is nothing to destruct.
    if (lone_driver.internal != nullptr) (void)driver_destruct(&lone_driver);
}

// ---- Device listeners.

int listener_calls = 0;

// Needs no filter on device or event, because its row zeroes the count right before it sends an
// event of its own.
void count_listener_call(Device*, DeviceEvent, void*) {
    listener_calls++;
}

// ---- Threads and timers.

Thread* thread = nullptr;

// Hands back the int behind the context, so a return code of 42 shows both that the body ran and
// that it got thread_result as its context.
int32_t thread_body(void* context) {
    return *static_cast<int*>(context);
}

int thread_result = 42;

// Joins before the free, so that a body still running gets the chance to end while its thread
// object exists. The pointer is cleared last, which makes a second call return at once.
void release_thread() {
    if (thread == nullptr) return;
    (void)thread_join(thread, 1000, 1);
    thread_free(thread);
    thread = nullptr;
}

Timer* timer = nullptr;
int timer_expiries = 0;

void count_expiry(void*) {
    timer_expiries++;
}

// Null means that the allocation failed and there is no timer to free. Clearing the count lets the
// next run start from zero expiries.
void release_timer() {
    if (timer != nullptr) timer_free(timer);
    timer = nullptr;
    timer_expiries = 0;
}

// ---- Dispatcher.

DispatcherData* dispatcher = nullptr;
// The queue grows by blocks; after this many items the next one needs a new block.
constexpr int ITEMS_BEFORE_QUEUE_GROWS = 31;
int dispatched_calls = 0;

void count_dispatched(void*) {
    dispatched_calls++;
}

// Frees the dispatcher of either dispatcher row, with or without items still in its queue, and
// then clears the pointer and the call count for the next run.
void release_dispatcher() {
    if (dispatcher != nullptr) dispatcher_free(dispatcher);
    dispatcher = nullptr;
    dispatched_calls = 0;
}

// ---- System events (an id without a name, which nothing else emits).

constexpr auto SWEEP_EVENT = static_cast<KernelEventType>(7);
int events_heard = 0;

// Counts through the context instead of naming events_heard, so the count also shows that the
// subscription kept the context pointer it was given.
void count_event(const KernelEvent*, void* context) {
    ++*static_cast<int*>(context);
}

// Unsubscribes until the call reports an error, which clears the subscriptions however many a run
// has left behind.
void release_subscriptions() {
    while (system_event_unsubscribe(SWEEP_EVENT, count_event) == ERROR_NONE) {}
    events_heard = 0;
}

// ---- Services: the private data made by create_service, the start hook
// refusing a service without it, and a subscriber to the start event.

int services_alive = 0;
int service_starts_heard = 0;

// Counts only blocks that were really allocated, so services_alive equals the number of blocks not
// yet destroyed. On failure it returns null, which start_service then turns into an error.
void* create_service(const ServiceManifest*) {
    int* data = new (std::nothrow) int(7);
    if (data != nullptr) services_alive++;
    return data;
}

// Lowers the count under the same condition under which create_service raised it, so the two stay
// balanced even when the data is null.
void destroy_service(const ServiceManifest*, void* data) {
    if (data != nullptr) services_alive--;
    delete static_cast<int*>(data);
}

error_t start_service(ServiceInstance*, void* data) {
    return data != nullptr ? ERROR_NONE : ERROR_OUT_OF_MEMORY;
}

// Longer than any short-string buffer, so that the registry copies the id to the heap.
const ServiceManifest SERVICE {"sweep-service-with-an-id-longer-than-short-strings", create_service, destroy_service,
                               start_service, nullptr};

void count_service_start(const KernelEvent*, void*) {
    service_starts_heard++;
}

// Stops a running instance before its manifest is removed. The row that only adds the service has
// no instance, so the stop is skipped there. The subscriber goes last, and its count is cleared
// once nothing can raise it any more.
void release_service() {
    if (service_manager_find_instance(SERVICE.id) != nullptr) (void)service_manager_stop(SERVICE.id);
    (void)service_manager_remove(SERVICE.id);
    while (system_event_unsubscribe(KERNEL_EVENT_SERVICE_STARTED, count_service_start) == ERROR_NONE) {}
    service_starts_heard = 0;
}

// Reads a started service as data=7 and alive=1. Data is -1 when there is no instance or the
// instance has no data, which keeps a missing block apart from a stored value. The manifest is
// compared by address, so only SERVICE itself counts as registered.
std::string service_state() {
    const ServiceInstance* instance = service_manager_find_instance(SERVICE.id);
    const int* data = instance != nullptr ? static_cast<const int*>(instance->data) : nullptr;
    return flags({{"registered", service_manager_find_manifest(SERVICE.id) == &SERVICE},
                  {"state", service_manager_get_state(SERVICE.id)},
                  {"data", data != nullptr ? *data : -1},
                  {"alive", services_alive},
                  {"starts_heard", service_starts_heard}});
}

// ---- Memory policy: an aligned block, a zeroed block, a grown block.

const MemoryPolicy ALIGNED_64 {0, 64};
unsigned char* block = nullptr;
constexpr size_t BLOCK_SIZE = 48;

void release_block() {
    memory_free(block);
    block = nullptr;
}

// The block's first BLOCK_SIZE bytes: zero, or counting up from 0.
std::string block_state(bool zero, bool aligned) {
    // A null block makes this false from the start, and the loop condition tests it first, so no
    // byte is read through a null pointer.
    bool is_as_expected = block != nullptr;
    for (size_t i = 0; is_as_expected && i < BLOCK_SIZE; i++) {
        // BLOCK_SIZE is 48, below 256, so the counting pattern does not wrap within one byte. For
        // the block grown to 4096 bytes only these first 48 are compared, as the growth does not
        // define the rest.
        is_as_expected = block[i] == (zero ? 0 : static_cast<unsigned char>(i));
    }
    // Address 0 would pass as aligned, but as_expected is already false for a null block. Where no
    // alignment was asked for, the text gets -1 instead, because the chance alignment of such a
    // block could differ between runs.
    const bool is_aligned = reinterpret_cast<uintptr_t>(block) % 64 == 0;
    return flags({{"as_expected", is_as_expected}, {"aligned_64", aligned ? is_aligned : -1}});
}

// ---- File systems: one whose mount and unmount always succeed, a mount
// subscriber, and a file mutex.

bool is_fs_mounted = false;
int mounts_heard = 0;

// The callbacks capture nothing, so that they convert to function pointers. They share the mount
// state through is_fs_mounted, which release_file_system reads as well.
const FileSystemApi FS_API = {
    [](void*) {
        is_fs_mounted = true;
        return ERROR_NONE;
    },
    [](void*) {
        is_fs_mounted = false;
        return ERROR_NONE;
    },
    [](void*) { return is_fs_mounted; },
    [](void*, char*, size_t) { return ERROR_NOT_SUPPORTED; },
};

FileSystem* file_system = nullptr;

int count_file_systems() {
    int count = 0;
    file_system_for_each(&count, [](FileSystem*, void* context) {
        ++*static_cast<int*>(context);
        return true;
    });
    return count;
}

void count_mount(const KernelEvent*, void*) {
    mounts_heard++;
}

// Unmounts before the removal, and only if the mount callback has run. The mount subscribers are
// dropped whether or not a file system was created, since the row subscribes in its setup.
void release_file_system() {
    if (file_system != nullptr) {
        if (is_fs_mounted) (void)file_system_unmount(file_system);
        file_system_remove(file_system);
    }
    file_system = nullptr;
    while (system_event_unsubscribe(KERNEL_EVENT_FILE_SYSTEM_MOUNTED, count_mount) == ERROR_NONE) {}
    mounts_heard = 0;
}

// Its address is what matters: the row recognises its own mutex by comparing the lock pointer that
// the lookup returns with this function.
void sweep_lock() {}
const FileMutex SWEEP_MUTEX = {sweep_lock, nullptr, nullptr};
// With 31 characters it exceeds the usual short-string buffers, so a std::string made from it
// allocates.
constexpr const char* SWEEP_MUTEX_PATH = "/sweep-storage-with-a-long-path";

void release_file_mutex() {
    // Entries are never removed by the kernel; the test puts the list back.
    auto& entries = get_mutex_entries().entries;
    // Erases by path, so entries that were registered for other paths stay in the shared list.
    std::erase_if(entries, [](const FileMutexEntry& entry) { return entry.path == SWEEP_MUTEX_PATH; });
}

// ---- The GPIO descriptor table of a controller device.

Device gpio_controller {nullptr, "sweep_gpio", nullptr, nullptr, nullptr, nullptr};
int gpio_context = 0;

// Does nothing when the device was not constructed. Otherwise the descriptors go before the device
// that holds them. The results are ignored, since after a failed init there may be no table to
// take down.
void release_gpio_table() {
    if (!device_is_constructed(&gpio_controller)) return;
    (void)gpio_controller_deinit_descriptors(&gpio_controller);
    (void)device_destruct(&gpio_controller);
}

// The setup step of the rows that need none.
void do_nothing() {}

} // namespace

// Builds the table on the first call and returns the same vector ever after, so the reference
// stays valid. The rows' lambdas capture nothing and work on the file-local objects, several of
// which (thread, dispatcher, block, file_system, SERVICE) serve more than one row. One row
// therefore has to be finished before the next is set up.
const std::vector<SweepOperation>& sweep_operations() {
    static const std::vector<SweepOperation> operations = {
        {"device_construct_add_start (child device, driver data, listener)",
         [] {
             (void)driver_construct_add(&device_driver);
             (void)device_construct(&parent_device);
             (void)device_add(&parent_device);
             device_listener_add(count_starts, nullptr);
         },
         [] { return device_construct_add_start(&child_device, "sweep,device"); },
         {ERROR_RESOURCE}, false,
         release_child,
         [] {
             // The ready query is made only for a constructed child, because the operation may
             // have failed before that stage.
             return flags({{"constructed", device_is_constructed(&child_device)},
                           {"ready", device_is_constructed(&child_device) && device_is_ready(&child_device)},
                           {"devices", count_devices()},
                           {"children", static_cast<long>(device_get_child_count(&parent_device))},
                           {"starts_heard", starts_heard}});
         },
         [] {
             // Takes down in dependency order: the child first, then the listener, then the
             // parent, and last the driver that the child was using.
             release_child();
             device_listener_remove(count_starts);
             (void)device_remove(&parent_device);
             (void)device_destruct(&parent_device);
             (void)driver_remove_destruct(&device_driver);
         }},
        {"driver_construct_add", do_nothing, [] { return driver_construct_add(&lone_driver); }, {ERROR_RESOURCE},
         false, nullptr,
         [] {
             return flags({{"constructed", lone_driver.internal != nullptr},
                           {"found", driver_find_compatible("sweep,lone") == &lone_driver}});
         },
         release_lone_driver},
        {"module_construct_add_start (with a driver)", do_nothing,
         [] { return module_construct_add_start(&driver_module); }, {}, true, nullptr,
         [] {
             // Looks at three separate effects of the one call, so a module that started without
             // its driver or its symbol shows up as a mix of ones and zeros.
             return flags({{"started", module_is_started(&driver_module)},
                           {"resolves", resolves_module_symbol()},
                           {"driver", driver_find_compatible("sweep,module") == &module_driver}});
         },
         [] { (void)module_ensure_destructed(&driver_module); }},
        {"device_listener_add", do_nothing,
         [] {
             // The operation reports success in any case, so whether the listener was really added
             // shows only in the state, which sends an event and counts the calls.
             device_listener_add(count_listener_call, nullptr);
             return ERROR_NONE;
         },
         {}, true, nullptr,
         [] {
             // Zeroed before each event, so that one registered listener gives calls=1 however
             // often the state is read.
             listener_calls = 0;
             device_listener_notify(&parent_device, DEVICE_EVENT_STOPPED);
             return flags({{"calls", listener_calls}});
         },
         [] { device_listener_remove(count_listener_call); }},
        {"thread_alloc_full", do_nothing,
         [] {
             thread = thread_alloc_full("sweep-thread", 4096, thread_body, &thread_result, -1);
             return out_of_memory_if_null(thread);
         },
         {}, false, nullptr, [] { return flags({{"state", thread_get_state(thread)}}); }, release_thread},
        {"thread_start and join",
         [] { thread = thread_alloc_full("sweep-thread", 4096, thread_body, &thread_result, -1); },
         [] {
             // A failed start returns before the join, as there is no running body to wait for.
             // After a good start the join belongs to the operation, so the state can read the
             // return code of an ended thread, 42.
             const error_t status = thread_start(thread);
             if (status != ERROR_NONE) return status;
             return thread_join(thread, 1000, 1);
         },
         {ERROR_UNDEFINED}, false, nullptr,
         [] {
             return flags({{"state", thread_get_state(thread)}, {"result", thread_get_return_code(thread)}});
         },
         release_thread},
        {"timer_alloc and timer_start", do_nothing,
         [] {
             // The timer is stored before it is started, so release_timer can free it even if the
             // start fails.
             timer = timer_alloc(TIMER_TYPE_ONCE, 10, count_expiry, nullptr);
             if (timer == nullptr) return ERROR_OUT_OF_MEMORY;
             return timer_start(timer);
         },
         {}, false, nullptr,
         [] {
             // Read before the delay, while the 10-tick timer is still pending. The 20 ticks that
             // follow are enough for it to expire, and as a one-shot timer it does so once:
             // running=1 expiries=1.
             const bool running = timer_is_running(timer);
             vTaskDelay(20);
             return flags({{"running", running}, {"expiries", timer_expiries}});
         },
         release_timer},
        {"dispatcher_alloc", do_nothing,
         [] {
             dispatcher = dispatcher_alloc();
             return out_of_memory_if_null(dispatcher);
         },
         {}, false, nullptr,
         [] {
             (void)dispatcher_dispatch_timed(dispatcher, nullptr, count_dispatched, 0);
             (void)dispatcher_consume_timed(dispatcher, 0);
             // One item was queued and consumed just above, so a working dispatcher gives calls=1.
             return flags({{"calls", dispatched_calls}});
         },
         release_dispatcher},
        {"dispatcher_dispatch_timed (into a full block of the queue)",
         [] {
             // The setup queues 31 items and leaves the 32nd to the operation, so the growth of
             // the queue falls inside the measured call. After a success the state's consume runs
             // 31 + 1 items and gives calls=32.
             dispatcher = dispatcher_alloc();
             for (int i = 0; i < ITEMS_BEFORE_QUEUE_GROWS; i++) {
                 (void)dispatcher_dispatch_timed(dispatcher, nullptr, count_dispatched, 0);
             }
         },
         [] { return dispatcher_dispatch_timed(dispatcher, nullptr, count_dispatched, 0); }, {}, false, nullptr,
         [] {
             (void)dispatcher_consume_timed(dispatcher, 0);
             return flags({{"calls", dispatched_calls}});
         },
         release_dispatcher},
        {"file_system_add", do_nothing,
         [] {
             // The result is not tested here; the number of file systems in the state shows
             // whether the add took effect.
             file_system = file_system_add(&FS_API, nullptr);
             return ERROR_NONE;
         },
         {}, true, nullptr, [] { return flags({{"file_systems", count_file_systems()}}); }, release_file_system},
        {"file_system_mount (a mount subscriber)",
         [] {
             file_system = file_system_add(&FS_API, nullptr);
             (void)system_event_subscribe(KERNEL_EVENT_FILE_SYSTEM_MOUNTED, count_mount, nullptr);
         },
         [] { return file_system_mount(file_system); }, {}, false,
         [] {
             (void)file_system_unmount(file_system);
             // Together with the unmount this goes back to what the setup left: the file system
             // and its subscriber stay, and only the mount and its count are undone.
             mounts_heard = 0;
         },
         [] { return flags({{"mounted", file_system_is_mounted(file_system)}, {"mounts_heard", mounts_heard}}); },
         release_file_system},
        {"file_mutex_register", do_nothing,
         [] {
             file_mutex_register(&SWEEP_MUTEX, SWEEP_MUTEX_PATH);
             return ERROR_NONE;
         },
         {}, true, nullptr,
         [] {
             // Asks for a file below the registered path, so the lookup has to match the path as a
             // prefix and not as a whole.
             const FileMutex found = file_mutex_get((std::string(SWEEP_MUTEX_PATH) + "/file").c_str());
             return flags({{"found", found.lock == sweep_lock}});
         },
         release_file_mutex},
        {"gpio_controller_init_descriptors", [] { (void)device_construct(&gpio_controller); },
         [] { return gpio_controller_init_descriptors(&gpio_controller, 8, &gpio_context); }, {}, false, nullptr,
         [] {
             // Starts at 0, so a failed query shows as pins=0 instead of an undefined number; a
             // complete table gives 8.
             uint32_t pins = 0;
             (void)gpio_controller_get_pin_count(&gpio_controller, &pins);
             return flags({{"pins", pins},
                            {"context", gpio_controller_get_controller_context(&gpio_controller) == &gpio_context}});
         },
         release_gpio_table},
        {"memory_alloc_with_policy (64-byte alignment)", do_nothing,
         [] {
             // The pattern is written only into a block that exists, and block_state later reads
             // the same bytes back.
             block = static_cast<unsigned char*>(memory_alloc_with_policy(BLOCK_SIZE, &ALIGNED_64));
             if (block != nullptr) for (size_t i = 0; i < BLOCK_SIZE; i++) block[i] = static_cast<unsigned char>(i);
             return out_of_memory_if_null(block);
         },
         {}, false, nullptr, [] { return block_state(false, true); }, release_block},
        {"memory_calloc_with_policy (default and 64-byte alignment)", do_nothing,
         [] {
             // Tries both policies in one operation. The default block is freed before the aligned
             // one is requested, so nothing is lost if the second request fails. The sizes are 4 *
             // 8 = 32 bytes and 6 * 8 = 48, the latter being the BLOCK_SIZE that block_state
             // reads.
             void* plain = memory_calloc_with_policy(4, 8, &MEMORY_POLICY_DEFAULT);
             if (plain == nullptr) return ERROR_OUT_OF_MEMORY;
             memory_free(plain);
             block = static_cast<unsigned char*>(memory_calloc_with_policy(6, 8, &ALIGNED_64));
             return out_of_memory_if_null(block);
         },
         {}, false, nullptr, [] { return block_state(true, true); }, release_block},
        {"memory_realloc_with_policy (grown, contents kept on failure)",
         [] {
             block = static_cast<unsigned char*>(memory_alloc_with_policy(BLOCK_SIZE, &MEMORY_POLICY_DEFAULT));
             for (size_t i = 0; i < BLOCK_SIZE; i++) block[i] = static_cast<unsigned char>(i);
         },
         [] {
             // Kept apart from block until it is known to be valid. On failure the old block is
             // still allocated, and overwriting its only pointer would lose it along with the
             // contents that the state compares.
             void* grown = memory_realloc_with_policy(block, 4096, &MEMORY_POLICY_DEFAULT);
             if (grown == nullptr) return ERROR_OUT_OF_MEMORY;
             block = static_cast<unsigned char*>(grown);
             return ERROR_NONE;
         },
         {}, false, nullptr,
         [] { return block_state(false, false); },
         release_block},
        {"system_event_subscribe", do_nothing,
         [] { return system_event_subscribe(SWEEP_EVENT, count_event, &events_heard); }, {}, false, nullptr,
         [] {
             // Cleared before the emit, so one subscription gives heard=1 on every reading.
             events_heard = 0;
             (void)system_event_emit(SWEEP_EVENT, nullptr, 0);
             return flags({{"heard", events_heard}});
         },
         release_subscriptions},
        {"system_event_emit", [] { (void)system_event_subscribe(SWEEP_EVENT, count_event, &events_heard); },
         [] { return system_event_emit(SWEEP_EVENT, nullptr, 0); }, {}, false, nullptr,
         [] { return flags({{"heard", events_heard}}); }, release_subscriptions},
        {"service_manager_add", do_nothing, [] { return service_manager_add(&SERVICE, false); }, {}, false, nullptr,
         service_state, release_service},
        {"service_manager_start (create hook, start event subscriber)",
         [] {
             (void)service_manager_add(&SERVICE, false);
             (void)system_event_subscribe(KERNEL_EVENT_SERVICE_STARTED, count_service_start, nullptr);
         },
         [] { return service_manager_start(SERVICE.id); }, {ERROR_RESOURCE}, false,
         [] {
             (void)service_manager_stop(SERVICE.id);
             // Cleared after the stop, which leaves the manifest and the subscriber of the setup
             // in place for another start.
             service_starts_heard = 0;
         },
         service_state, release_service},
    };
    return operations;
}

} // namespace nimbra::test
