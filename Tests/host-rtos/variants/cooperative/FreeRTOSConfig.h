/* The platform's RTOS configuration with co-operative scheduling, for the
 * scheduling variants test. */
#include_next <FreeRTOSConfig.h>

#undef configUSE_PREEMPTION
#define configUSE_PREEMPTION 0
