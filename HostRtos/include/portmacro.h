/*
 * Port layer of the host RTOS: the basic types and the port hooks behind the
 * task.h macros. Included through FreeRTOS.h; not meant to be included alone.
 */
#ifndef PORTMACRO_H
#define PORTMACRO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One stack word is 8 bytes; stack depths are counted in these words. */
typedef uint64_t StackType_t;
typedef long BaseType_t;
typedef unsigned long UBaseType_t;
/* Ticks are 64-bit: they never wrap in the life of a process. */
typedef uint64_t TickType_t;

#define portCHAR char
#define portFLOAT float
#define portDOUBLE double
#define portLONG long
#define portSHORT short
#define portSTACK_TYPE StackType_t
#define portBASE_TYPE long
#define portMAX_DELAY ((TickType_t)0xffffffffffffffffULL)
#define portTICK_TYPE_IS_ATOMIC 1
#define portBYTE_ALIGNMENT 16
#define portSTACK_GROWTH (-1)
#define portTICK_PERIOD_MS ((TickType_t)1000 / (TickType_t)configTICK_RATE_HZ)

/* Yields the processor to another ready task of the same or higher priority. */
void vPortYield(void);
/* Critical sections nest; while one is open no other task runs. */
void vPortEnterCritical(void);
void vPortExitCritical(void);
/* The host has no interrupts: masking is a critical section, the mask a dummy. */
UBaseType_t uxPortSetInterruptMask(void);
void vPortClearInterruptMask(UBaseType_t uxSavedMask);

#define portYIELD() vPortYield()
#define portYIELD_FROM_ISR(xSwitchRequired) \
    do {                                    \
        if ((xSwitchRequired) != 0) vPortYield(); \
    } while (0)
#define portEND_SWITCHING_ISR(xSwitchRequired) portYIELD_FROM_ISR(xSwitchRequired)
#define portENTER_CRITICAL() vPortEnterCritical()
#define portEXIT_CRITICAL() vPortExitCritical()
#define portDISABLE_INTERRUPTS() vPortEnterCritical()
#define portENABLE_INTERRUPTS() vPortExitCritical()
#define portSET_INTERRUPT_MASK_FROM_ISR() uxPortSetInterruptMask()
#define portCLEAR_INTERRUPT_MASK_FROM_ISR(x) vPortClearInterruptMask(x)
#define portNOP() \
    do {          \
    } while (0)

#ifdef __cplusplus
}
#endif

#endif
