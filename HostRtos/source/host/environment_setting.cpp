/*
 * Turns environment variables into settings: the numeric reader gets its text through the plain
 * lookup, and text it cannot take goes to the refusal, which does not return.
 */
#include "environment_setting.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace host_rtos {

const char* environment_setting(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

void refuse_environment_setting(const char* name, const char* value, const char* accepted) {
    fprintf(stderr, "host RTOS: %s=%s is not accepted: %s\n", name, value, accepted);
    // _exit() leaves stdio buffers unwritten, so output the program has already printed would be
    // lost without this.
    fflush(nullptr);
    // Not exit(): the scheduler's lock is held and task threads exist, so
    // static destructors and exit handlers must not run.
    _exit(EXIT_FAILURE);
}

uint64_t unsigned_environment_setting(const char* name, uint64_t max, uint64_t fallback, const char* unit) {
    const char* value = environment_setting(name);
    if (value == nullptr) return fallback;
    bool is_number = true;
    // strtoull alone would skip leading spaces and take a sign: "-1" would come back as the
    // largest value.
    for (const char* c = value; *c != '\0'; c++) is_number = is_number && *c >= '0' && *c <= '9';
    // strtoull sets errno on overflow but does not clear it on success; without ERANGE,
    // 99999999999999999999 would pass as UINT64_MAX where max allows that.
    errno = 0;
    const unsigned long long number = is_number ? strtoull(value, nullptr, 10) : 0;
    if (is_number && errno == 0 && number <= max) return number;
    char accepted[128];
    snprintf(accepted, sizeof(accepted), "a whole number of %s from 0 to %" PRIu64, unit, max);
    refuse_environment_setting(name, value, accepted);
}

} // namespace host_rtos
