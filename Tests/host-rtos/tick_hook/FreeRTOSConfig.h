/* The platform's RTOS configuration with the tick hook switched on, for the
 * tick hook test, which builds the host RTOS with it. */
#include_next <FreeRTOSConfig.h>

#undef configUSE_TICK_HOOK
#define configUSE_TICK_HOOK 1
