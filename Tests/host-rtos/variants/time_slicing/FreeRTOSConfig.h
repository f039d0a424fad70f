/* The platform's RTOS configuration with time slicing among equal
 * priorities, and static creation (the kernel providing its own tasks'
 * memory), for the scheduling variants test. */
#include_next <FreeRTOSConfig.h>

#undef configUSE_TIME_SLICING
#define configUSE_TIME_SLICING 1
#undef configSUPPORT_STATIC_ALLOCATION
#define configSUPPORT_STATIC_ALLOCATION 1
#define configKERNEL_PROVIDED_STATIC_MEMORY 1
