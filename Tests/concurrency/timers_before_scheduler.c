/* Kernel timers allocated and freed before the scheduler starts, more of them
 * than half the timer command queue holds, two of them started first; and
 * functions pended before the start until the queue refuses one. Once the
 * scheduler runs, a timer kept from before the start fires, none of the freed
 * ones does, and every accepted pended function runs once. Exit status 0 when
 * all holds; otherwise the figures go to standard output and the status is 1. */
#include "nimbra/concurrent/timer.h"

#include <FreeRTOS.h>
#include <task.h>

#include <stdio.h>

enum { FREED_TIMER_COUNT = 6, PENDED_ATTEMPTS = 12, KEPT_PERIOD = 5, RUN_TICKS = 60 };

static int kept_expiries;
static int freed_expiries;
static int pended_accepted;
static int pended_runs;
static int exit_status = 1;

static void count_expiry(void* counter) {
    ++*(int*)counter;
}

static void count_pended_run(void* counter, uint32_t argument) {
    (void)argument;
    ++*(int*)counter;
}

static void check_task(void* kept) {
    vTaskDelay(RUN_TICKS);
    timer_free((Timer*)kept);
    printf("kept expiries %d, freed expiries %d, pended accepted %d, pended runs %d\n", kept_expiries,
           freed_expiries, pended_accepted, pended_runs);
    if (kept_expiries > 0 && freed_expiries == 0 && pended_runs == pended_accepted) exit_status = 0;
    vTaskEndScheduler();
    vTaskDelete(NULL);
}

int main(void) {
    Timer* freed[FREED_TIMER_COUNT];
    for (int i = 0; i < FREED_TIMER_COUNT; i++) {
        freed[i] = timer_alloc(TIMER_TYPE_PERIODIC, 1, count_expiry, &freed_expiries);
        if (freed[i] == NULL) return 2;
    }
    if (timer_start(freed[0]) != ERROR_NONE || timer_start(freed[1]) != ERROR_NONE) return 3;
    for (int i = 0; i < FREED_TIMER_COUNT; i++) timer_free(freed[i]);

    Timer* kept = timer_alloc(TIMER_TYPE_PERIODIC, KEPT_PERIOD, count_expiry, &kept_expiries);
    if (kept == NULL || timer_start(kept) != ERROR_NONE) return 4;

    /* Never waits without a scheduler, whatever the timeout. */
    for (int i = 0; i < PENDED_ATTEMPTS; i++) {
        if (timer_set_pending_callback(NULL, count_pended_run, &pended_runs, 0, portMAX_DELAY) == ERROR_NONE) {
            pended_accepted++;
        }
    }

    if (xTaskCreate(check_task, "check", 4096, kept, 1, NULL) != pdPASS) return 5;
    vTaskStartScheduler();
    return exit_status;
}
