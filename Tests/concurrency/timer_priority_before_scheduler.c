/* Sets the timer callback priority while there is no scheduler, and so no
 * timer service task: the fatal check ends the process with status 1. */
#include "nimbra/concurrent/timer.h"

#include <stddef.h>

int main(void) {
    timer_set_callback_priority(NULL, 3);
    return 0;
}
