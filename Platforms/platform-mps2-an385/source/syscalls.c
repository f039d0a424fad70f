// The C library's system calls on the device. Standard output and error go to
// the console; standard input reads UART0; there are no files (open fails with
// ENOENT). The clock is the RTOS tick: gettimeofday gives the time since the
// scheduler started, which is also what the log's millisecond stamps count.
// _sbrk hands out the linker script's small C library heap and no more; the
// malloc family itself comes from the RTOS heap (rtos_malloc.c). _exit ends
// the program through semihosting with its status.
#include "cmsdk_uart_registers.h"
#include "console.h"
#include "semihosting.h"

#include <FreeRTOS.h>
#include <task.h>

#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>

extern char __libc_heap_start[], __libc_heap_end[];

int _write(int file, const char* data, int length) {
    if (file != 1 && file != 2) {
        errno = EBADF;
        return -1;
    }
    console_write(data, (size_t)length);
    return length;
}

// Waits for the first byte, then returns what has arrived (at most one line).
int _read(int file, char* data, int length) {
    if (file != 0) {
        errno = EBADF;
        return -1;
    }
    int count = 0;
    while (count < length) {
        if ((cmsdk_uart_read(MPS2_UART0_BASE, CMSDK_UART_STATE) & CMSDK_UART_STATE_RX_FULL) == 0) {
            if (count > 0) break;
            if (xTaskGetSchedulerState() == taskSCHEDULER_RUNNING && !console_in_handler()) vTaskDelay(1);
            continue;
        }
        const char byte = (char)cmsdk_uart_read(MPS2_UART0_BASE, CMSDK_UART_DATA);
        data[count++] = byte;
        if (byte == '\n' || byte == '\r') break;
    }
    return count;
}

void* _sbrk(ptrdiff_t increment) {
    static char* brk = __libc_heap_start;
    if (increment > __libc_heap_end - brk || increment < __libc_heap_start - brk) {
        errno = ENOMEM;
        return (void*)-1;
    }
    char* previous = brk;
    brk += increment;
    return previous;
}

__attribute__((noreturn)) void _exit(int status) {
    semihosting_exit(status);
}

int _kill(int pid, int signal) {
    (void)pid;
    // abort() and raise(): the status a POSIX shell shows for the signal.
    static const char TEXT[] = "\r\n\033[1;31mFATAL abort\033[0m\r\n";
    console_write_direct(TEXT, sizeof(TEXT) - 1);
    semihosting_exit(128 + signal);
}

int _getpid(void) {
    return 1;
}

int _open(const char* path, int flags, int mode) {
    (void)path;
    (void)flags;
    (void)mode;
    errno = ENOENT;
    return -1;
}

int _close(int file) {
    (void)file;
    return 0;
}

int _fstat(int file, struct stat* status) {
    (void)file;
    memset(status, 0, sizeof(*status));
    status->st_mode = S_IFCHR;
    return 0;
}

// The console is a serial line whose far end may be a pipe or a file: report
// no terminal, so that programs colour only what they always colour. stdout
// is made line-buffered at start instead (platform_main_arguments).
int _isatty(int file) {
    (void)file;
    return 0;
}

int _lseek(int file, int offset, int whence) {
    (void)file;
    (void)offset;
    (void)whence;
    return 0;
}

int _gettimeofday(struct timeval* now, void* zone) {
    (void)zone;
    const uint64_t millis = (uint64_t)xTaskGetTickCount() * portTICK_PERIOD_MS;
    now->tv_sec = (time_t)(millis / 1000);
    now->tv_usec = (suseconds_t)((millis % 1000) * 1000);
    return 0;
}

// argv from the semihosting command line (QEMU: the ELF's path, then -append's
// words), split at spaces; just the program's name when there is none.
void platform_main_arguments(int* argc, char*** argv) {
    enum { MAX_ARGUMENTS = 16 };
    static char line[256];
    static char program[] = "nimbra";
    static char* arguments[MAX_ARGUMENTS + 1];
    int count = 0;
    if (semihosting_get_command_line(line, sizeof(line)) > 0) {
        char* cursor = line;
        while (*cursor != '\0' && count < MAX_ARGUMENTS) {
            while (*cursor == ' ') *cursor++ = '\0';
            if (*cursor == '\0') break;
            arguments[count++] = cursor;
            while (*cursor != '\0' && *cursor != ' ') cursor++;
        }
    }
    if (count == 0) arguments[count++] = program;
    setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
    arguments[count] = NULL;
    *argc = count;
    *argv = arguments;
}
