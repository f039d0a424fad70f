// Fault reports: a few lines on UART0, then the semihosting exit. Nothing here
// allocates, takes a lock or uses stdio, since the fault may have hit any of
// them; the text goes to the UART's registers directly.
#include "fault_report.h"

#include "console.h"
#include "semihosting.h"

#include <FreeRTOS.h>
#include <task.h>

#include <stdint.h>
#include <string.h>

// System control block: configurable fault status, hard fault status, the
// faulting addresses, and the active exception number.
#define SCB_ICSR  (*(volatile uint32_t*)0xE000ED04u)
#define SCB_CFSR  (*(volatile uint32_t*)0xE000ED28u)
#define SCB_HFSR  (*(volatile uint32_t*)0xE000ED2Cu)
#define SCB_MMFAR (*(volatile uint32_t*)0xE000ED34u)
#define SCB_BFAR  (*(volatile uint32_t*)0xE000ED38u)

static void put(const char* text) {
    console_write_direct(text, strlen(text));
}

static void put_hex(const char* name, uint32_t value) {
    char text[12] = " ";
    static const char DIGITS[] = "0123456789abcdef";
    put(name);
    text[0] = '=';
    text[1] = '0';
    text[2] = 'x';
    for (int i = 0; i < 8; i++) text[3 + i] = DIGITS[(value >> (28 - 4 * i)) & 0xF];
    text[11] = '\0';
    put(text);
    put(" ");
}

static void put_unsigned(unsigned long value) {
    char text[12];
    int position = (int)sizeof(text) - 1;
    text[position] = '\0';
    do {
        text[--position] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0 && position > 0);
    put(&text[position]);
}

static void put_task(void) {
    put("task: ");
    if (xTaskGetSchedulerState() == taskSCHEDULER_NOT_STARTED) {
        put("main");
    } else {
        TaskHandle_t task = xTaskGetCurrentTaskHandle();
        put(task != NULL ? pcTaskGetName(task) : "none");
    }
    put("\r\n");
}

__attribute__((noreturn)) static void end(int status) {
    put("\033[0m\r\n");
    semihosting_exit(status);
}

// Called from hard_fault_handler with the stacked registers of the code that faulted.
__attribute__((noreturn, used)) void fault_report_hard_fault(const uint32_t* frame, uint32_t exc_return) {
    put("\r\n\033[1;31mFATAL hard fault\r\n");
    put_hex("pc", frame[6]);
    put_hex("lr", frame[5]);
    put_hex("xpsr", frame[7]);
    put_hex("sp", (uint32_t)(uintptr_t)(frame + 8));
    put_hex("exc_return", exc_return);
    put("\r\n");
    put_hex("r0", frame[0]);
    put_hex("r1", frame[1]);
    put_hex("r2", frame[2]);
    put_hex("r3", frame[3]);
    put_hex("r12", frame[4]);
    put("\r\n");
    put_hex("cfsr", SCB_CFSR);
    put_hex("hfsr", SCB_HFSR);
    put_hex("mmfar", SCB_MMFAR);
    put_hex("bfar", SCB_BFAR);
    put("\r\n");
    // The code was in a task when the fault came from the process stack.
    if ((exc_return & 0x4u) != 0) {
        put_task();
    } else {
        put("in: handler or main\r\n");
    }
    end(FAULT_EXIT_HARD_FAULT);
}

// Finds the stack the fault frame was pushed on (bit 2 of EXC_RETURN) and
// passes it with EXC_RETURN to the report.
__attribute__((naked)) void hard_fault_handler(void) {
    __asm__ volatile(
        "tst lr, #4\n"
        "ite eq\n"
        "mrseq r0, msp\n"
        "mrsne r0, psp\n"
        "mov r1, lr\n"
        "b fault_report_hard_fault\n");
}

void fault_report_unexpected_interrupt(void) {
    put("\r\n\033[1;31mFATAL unexpected interrupt\r\n");
    put("exception: ");
    put_unsigned(SCB_ICSR & 0x1FFu);
    put("\r\n");
    end(FAULT_EXIT_INTERRUPT);
}

void vApplicationStackOverflowHook(TaskHandle_t task, char* name) {
    (void)task;
    put("\r\n\033[1;31mFATAL stack overflow in task ");
    put(name != NULL ? name : "?");
    put("\r\n");
    end(FAULT_EXIT_STACK_OVERFLOW);
}

void vAssertCalled(unsigned long line, const char* file) {
    put("\r\n\033[1;31mFATAL RTOS assertion failed at ");
    put(file);
    put(":");
    put_unsigned(line);
    put("\r\n");
    put_task();
    end(FAULT_EXIT_ASSERTION);
}
