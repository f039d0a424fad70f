// The board's command line on its console UART: reads a line at a time
// (ended by CR or LF, echoed as typed) and answers it.
//
//   help      the commands
//   ping      "pong"
//   devices   the device tree
//   buttons   the levels of the two push buttons
//   uptime    milliseconds since the scheduler started
//   heap      RTOS heap free now and at its lowest
//   tasks     each task's name and its least free stack
//   exit      stop the services and end the program with 0
#pragma once

#include "nimbra/device.h"
#include "nimbra/kernel_init.h"

#include <FreeRTOS.h>

namespace board {

// Prints the devices of the registry in the order they were added: name,
// compatible string ("-" for a device not on `list`), driver, state, parent.
void print_devices(const DtsDevice* list);

// Answers lines from `uart` until "exit" or, when `deadline` is not
// portMAX_DELAY, until the tick count reaches it. True after "exit".
bool run_console(Device* uart, const DtsDevice* list, TickType_t deadline);

} // namespace board
