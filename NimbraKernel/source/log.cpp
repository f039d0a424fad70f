#include "nimbra/log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <sys/time.h>

namespace {

const char* get_log_color(LogLevel level) {
    switch (level) {
        case LOG_LEVEL_ERROR: return "\033[1;31m";
        case LOG_LEVEL_WARNING: return "\033[1;33m";
        case LOG_LEVEL_INFO: return "\033[32m";
        case LOG_LEVEL_DEBUG: return "\033[36m";
        case LOG_LEVEL_VERBOSE: return "\033[37m";
        default: return "";
    }
}

char get_log_prefix(LogLevel level) {
    switch (level) {
        case LOG_LEVEL_ERROR: return 'E';
        case LOG_LEVEL_WARNING: return 'W';
        case LOG_LEVEL_INFO: return 'I';
        case LOG_LEVEL_DEBUG: return 'D';
        case LOG_LEVEL_VERBOSE: return 'V';
        default: return '?';
    }
}

uint64_t wall_clock_millis() {
    timeval now {};
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_usec) / 1000;
}

// Milliseconds since the first call; the base is set exactly once even when
// several tasks log at the same moment (a guarded static, not std::call_once,
// which costs a device the C++ library's error texts).
uint64_t get_log_timestamp() {
    static const uint64_t base = wall_clock_millis();
    return wall_clock_millis() - base;
}

} // namespace

extern "C" void log_generic(LogLevel level, const char* tag, const char* format, ...) {
    const uint64_t timestamp = get_log_timestamp();
    printf("%s %c (%lu) %s ", get_log_color(level), get_log_prefix(level),
           static_cast<unsigned long>(timestamp), tag);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    puts("\033[0m");
    // Standard output is fully buffered when it is a pipe or a file: flush each
    // line, so that the lines before an abort or a crash are not lost.
    fflush(stdout);
}
