/*
 * What ends the program on the device when something goes wrong: a hard
 * fault (and the configurable faults, which escalate to it), an interrupt
 * nobody enabled, the RTOS's stack overflow check, a failed RTOS assertion.
 * Each prints one report on the console, written to UART0's registers
 * directly, and exits through semihosting with its own status.
 */
#ifndef PLATFORM_MPS2_AN385_FAULT_REPORT_H
#define PLATFORM_MPS2_AN385_FAULT_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Exit statuses; 1 stays the program's own "failed". */
#define FAULT_EXIT_ASSERTION      3
#define FAULT_EXIT_STACK_OVERFLOW 4
#define FAULT_EXIT_HARD_FAULT     5
#define FAULT_EXIT_INTERRUPT      6

/* The vector table's entry for HardFault, MemManage, BusFault and UsageFault. */
void hard_fault_handler(void);

__attribute__((noreturn)) void fault_report_unexpected_interrupt(void);

#ifdef __cplusplus
}
#endif

#endif
