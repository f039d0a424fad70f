// The checks of a checked device call (device_api.h): one fatal check line
// that names the function, the device and what is wrong with it.
#include "device_types/device_api.h"

#include "nimbra/crash.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char* name_or_unnamed(const char* name) {
    return name != nullptr ? name : "(unnamed)";
}

[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const char* function, const char* format, ...) {
    char problem[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(problem, sizeof(problem), format, arguments);
    va_end(arguments);
    char text[320];
    snprintf(text, sizeof(text), "%s: %s", function, problem);
    NIMBRA_CHECK_FAILED(text);
}

} // namespace

namespace nimbra {

void check_device_call(const char* function, Device* device, const DeviceType* type) {
    if (device == nullptr) fail(function, "no device");
    const char* name = name_or_unnamed(device->name);
    if (!device_is_constructed(device)) fail(function, "device \"%s\" is not constructed", name);
    const Driver* driver = device_get_driver(device);
    if (driver == nullptr) fail(function, "device \"%s\" has no driver", name);
    if (driver->device_type != type) {
        fail(function, "device \"%s\" has driver \"%s\" of type \"%s\", not \"%s\"", name,
             name_or_unnamed(driver->name),
             driver->device_type != nullptr ? name_or_unnamed(driver->device_type->name) : "(none)", type->name);
    }
    if (driver->api == nullptr) {
        fail(function, "driver \"%s\" of device \"%s\" has no table of functions", name_or_unnamed(driver->name),
             name);
    }
}

void fail_device_call_without_entry(const char* function, Device* device) {
    fail(function, "driver \"%s\" of device \"%s\" leaves the entry empty",
         name_or_unnamed(device_get_driver(device)->name), name_or_unnamed(device->name));
}

} // namespace nimbra
