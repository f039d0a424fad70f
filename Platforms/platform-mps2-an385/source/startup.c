// Reset and the vector table of the Cortex-M3: copy the initialised data,
// clear bss, run the static constructors, call main, and exit with its result.
// The RTOS port's handlers serve SVC, PendSV and SysTick; faults go to the
// fault report.
#include "console.h"
#include "fault_report.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern uint32_t __data_load[], __data_start[], __data_end[];
extern uint32_t __bss_start[], __bss_end[];
extern uint32_t __main_stack_top[];

extern void __libc_init_array(void);
extern void static_guards_init(void);
extern int main(int argc, char** argv);
extern void platform_main_arguments(int* argc, char*** argv);

// The RTOS port's handlers.
extern void vPortSVCHandler(void);
extern void xPortPendSVHandler(void);
extern void xPortSysTickHandler(void);

__attribute__((noreturn)) void reset_handler(void) {
    memcpy(__data_start, __data_load, (size_t)((char*)__data_end - (char*)__data_start));
    memset(__bss_start, 0, (size_t)((char*)__bss_end - (char*)__bss_start));
    console_init();
    static_guards_init();
    __libc_init_array();
    int argc = 0;
    char** argv = NULL;
    platform_main_arguments(&argc, &argv);
    exit(main(argc, argv));
}

// What the C runtime's start files would bring: the init and fini hooks of
// __libc_init_array (nothing to do) and the handle of this program for
// __cxa_atexit.
void _init(void) {}
void _fini(void) {}
void* __dso_handle = NULL;

// Objects with static storage live until the device stops: exit() runs no
// destructors, and registering them costs no memory.
int __cxa_atexit(void (*destructor)(void*), void* object, void* dso) {
    (void)destructor;
    (void)object;
    (void)dso;
    return 0;
}

// An interrupt nobody enabled: report it as a fault.
static void unexpected_interrupt(void) {
    fault_report_unexpected_interrupt();
}

#define EXTERNAL_INTERRUPTS 32

typedef void (*VectorEntry)(void);

__attribute__((section(".vectors"), used)) static const VectorEntry VECTORS[16 + EXTERNAL_INTERRUPTS] = {
    (VectorEntry)__main_stack_top,
    reset_handler,
    unexpected_interrupt,  // NMI
    hard_fault_handler,
    hard_fault_handler,    // MemManage
    hard_fault_handler,    // BusFault
    hard_fault_handler,    // UsageFault
    0, 0, 0, 0,
    vPortSVCHandler,
    unexpected_interrupt,  // DebugMonitor
    0,
    xPortPendSVHandler,
    xPortSysTickHandler,
    [16 ... 16 + EXTERNAL_INTERRUPTS - 1] = unexpected_interrupt,
};
