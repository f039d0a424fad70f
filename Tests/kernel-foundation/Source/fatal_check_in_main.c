/* A fatal check that fails in main, outside every RTOS task: before the
 * scheduler starts (argument "before") or after it has ended ("after"). */
#include "nimbra/check.h"

#include <FreeRTOS.h>
#include <task.h>

#include <string.h>

static void end_scheduler(void* unused) {
    (void)unused;
    vTaskEndScheduler();
    vTaskDelete(NULL);
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "after") == 0) {
        if (xTaskCreate(end_scheduler, "ender", 2048, NULL, 1, NULL) != pdPASS) return 2;
        vTaskStartScheduler();
    }
    check(argc == 0);
    return 0;
}
