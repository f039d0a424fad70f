// nimbra-mps2-board: boots the mps2-an385 board, prints how long the boot
// took and the device tree, starts the service "led-blink" (LED 0 blinks) and
// answers commands on the console UART until "exit".
//
//   nimbra-mps2-board                  until "exit"
//   nimbra-mps2-board --seconds N      N seconds, then stop and exit with 0
//   nimbra-mps2-board --list-devices   boot, print the device tree, exit
//
// Arguments come from the semihosting command line (scripts/qemu.sh board ...).
// A bad command line prints the usage and exits with 2; a failed boot exits with 1.
#include "blink_service.h"
#include "board_console.h"

#include "mps2_an385_board.h"

#include "nimbra/kernel_init.h"
#include "nimbra/log.h"
#include "nimbra/service/service_manager.h"

#include <FreeRTOS.h>
#include <task.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const TAG = "board";

struct Options {
    bool list_only = false;
    long seconds = -1;
};

// Static: the port reuses main's stack for interrupts once the scheduler runs.
Options options;

bool parse(int argc, char** argv, Options& parsed) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--list-devices") == 0) {
            parsed.list_only = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            parsed.seconds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || parsed.seconds < 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

void board_task(void*) {
    const TickType_t start = xTaskGetTickCount();
    if (kernel_init(mps2_an385_board_modules, mps2_an385_board_devices) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "boot failed");
        std::exit(1);
    }
    const unsigned long boot_ms = static_cast<unsigned long>((xTaskGetTickCount() - start) * portTICK_PERIOD_MS);
    log_generic(LOG_LEVEL_INFO, TAG, "booted in %lu ms", boot_ms);
    board::print_devices(mps2_an385_board_devices);
    if (options.list_only) std::exit(0);

    if (service_manager_add(&board::BLINK_SERVICE, true) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "led-blink did not start");
        std::exit(1);
    }
    Device* uart = nullptr;
    if (device_get_by_name("uart0", &uart) != ERROR_NONE) std::exit(1);
    std::printf("type help for the commands\n");
    const TickType_t deadline =
        options.seconds >= 0 ? xTaskGetTickCount() + pdMS_TO_TICKS(options.seconds * 1000) : portMAX_DELAY;
    board::run_console(uart, mps2_an385_board_devices, deadline);
    service_manager_stop(board::BLINK_SERVICE.id);
    log_generic(LOG_LEVEL_INFO, TAG, "stopped after %lu LED changes", static_cast<unsigned long>(board::blink_count()));
    std::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (!parse(argc, argv, options)) {
        std::printf("usage: nimbra-mps2-board [--seconds N] [--list-devices]\n");
        return 2;
    }
    if (xTaskCreate(board_task, "board", 1024, nullptr, 2, nullptr) != pdPASS) return 1;
    vTaskStartScheduler();
    return 1;
}
