// Stand-ins for the four RTOS calls of the check program's entry, as when the
// RTOS heap cannot hold the check task: xTaskCreate fails, and nothing else
// may be reached.
#include <FreeRTOS.h>
#include <task.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void unexpected(const char* call) {
    fprintf(stderr, "unexpected call: %s\n", call);
    exit(3);
}

} // namespace

extern "C" BaseType_t xTaskCreate(TaskFunction_t, const char* const, const configSTACK_DEPTH_TYPE, void* const,
                                  UBaseType_t, TaskHandle_t* const) {
    return errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY;
}

extern "C" void vTaskStartScheduler(void) { unexpected("vTaskStartScheduler"); }
extern "C" void vTaskEndScheduler(void) { unexpected("vTaskEndScheduler"); }
extern "C" void vTaskDelete(TaskHandle_t) { unexpected("vTaskDelete"); }
