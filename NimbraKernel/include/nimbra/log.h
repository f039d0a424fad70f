/*
 * Console log. Every line carries a colour chosen by the level, a level
 * letter, the milliseconds since the first log call, the tag and the message:
 *   ESC[32m I (1234) service_registration add lifecycle-test ESC[0m
 * Lines go to standard output. There is no level threshold and no lock:
 * header, message and line end are three separate writes.
 */
#ifndef NIMBRA_LOG_H
#define NIMBRA_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

typedef enum LogLevel {
    LOG_LEVEL_ERROR = 0,
    LOG_LEVEL_WARNING = 1,
    LOG_LEVEL_INFO = 2,
    LOG_LEVEL_DEBUG = 3,
    LOG_LEVEL_VERBOSE = 4
} LogLevel;

/*
 * Writes one log line. `format` follows printf conventions and carries no
 * trailing newline; the logger adds it. A level outside the enumeration is
 * written with the letter '?' and no colour. Any task may call it.
 */
void log_generic(LogLevel level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
