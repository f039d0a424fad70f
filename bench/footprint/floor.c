// Footprint (a), the floor: the FreeRTOS kernel alone with the platform's
// port, configuration, startup and C library, one task that reports the
// figures and ends the program.
#include "footprint_report.h"

#include <FreeRTOS.h>
#include <task.h>

#include <stdlib.h>

static void only_task(void* parameter) {
    (void)parameter;
    footprint_report("floor");
    exit(0);
}

int main(void) {
    xTaskCreate(only_task, "main", 1024, NULL, 2, NULL);
    vTaskStartScheduler();
    return 1;
}
