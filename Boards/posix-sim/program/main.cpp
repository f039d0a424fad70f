// nimbra-posix-board: boots the simulated POSIX board through kernel_init on
// one RTOS task ("board_main"), then either prints the device tree or runs
// the demo service until Ctrl-C, SIGTERM or the end of --seconds, stops it
// and exits. Exit status: 0 after a clean run, 1 when the board or the
// service does not come up or standard output could not be written, 2 for a
// bad command line.
#include "board_demo_service.h"
#include "board_options.h"
#include "board_view.h"
#include "device_tree.h"
#include "output_status.h"
#include "stop_request.h"
#include "posix_sim_board.h"

#include "nimbra/concurrent/thread.h"
#include "nimbra/log.h"
#include "nimbra/service/service_manager.h"

#include <FreeRTOS.h>
#include <task.h>
#if NIMBRA_BOARD_ON_HOST_RTOS
#include <host_rtos.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace {

const char* const TAG = "board";

constexpr TickType_t STEP_TICKS = 1000;
// How often the main task looks at the stop request.
constexpr TickType_t POLL_TICKS = 20;
constexpr configSTACK_DEPTH_TYPE MAIN_TASK_STACK_WORDS = 8192;
constexpr UBaseType_t MAIN_TASK_PRIORITY = 1;

struct BoardRun {
    board::BoardOptions options;
    const char* wifi_password;
    int exit_status;
};

bool is_time_up(const BoardRun& run, TickType_t started) {
    return run.options.seconds != 0 && get_ticks() - started >= TickType_t {run.options.seconds} * 1000;
}

int run_demo(const BoardRun& run) {
    static BoardDemoService demo;
    const BoardDemoSettings settings {run.wifi_password, STEP_TICKS};
    board_demo_service_init(&demo, &settings);
    if (service_manager_add(&demo.manifest, false) != ERROR_NONE ||
        service_manager_start(BOARD_DEMO_SERVICE_ID) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "the demo service did not start");
        return 1;
    }
    const board::BoardViewOptions view {run.options.shell, run.options.web, run.options.web_port};
    if (!board::board_view_start(view, {BOARD_DEMO_SERVICE_ID})) {
        service_manager_stop(BOARD_DEMO_SERVICE_ID);
        return 1;
    }
    const TickType_t started = get_ticks();
    while (!board::is_stop_requested() && !is_time_up(run, started)) delay_ticks(POLL_TICKS);
    board::board_view_stop();
    log_generic(LOG_LEVEL_INFO, TAG, "%s, stopping", board::is_stop_requested() ? "stop requested" : "time is up");
    // The console or the page may have stopped the service already.
    if (service_manager_get_state(BOARD_DEMO_SERVICE_ID) != SERVICE_STATE_STOPPED &&
        service_manager_stop(BOARD_DEMO_SERVICE_ID) != ERROR_NONE) {
        return 1;
    }
    return 0;
}

void board_main(void* parameter) {
    auto& run = *static_cast<BoardRun*>(parameter);
    if (kernel_init(posix_sim_board_modules, posix_sim_board_devices) != ERROR_NONE) {
        log_generic(LOG_LEVEL_ERROR, TAG, "the board did not come up");
        run.exit_status = 1;
    } else if (run.options.list_devices) {
        std::fflush(stdout);
        board::print_device_tree(posix_sim_board_devices, stdout);
        run.exit_status = 0;
    } else {
        run.exit_status = run_demo(run);
    }
    std::fflush(stdout);
    vTaskEndScheduler();
    vTaskDelete(nullptr);
}

} // namespace

static int run_program(int argc, char** argv) {
    const board::ParseResult parsed = board::parse_options(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s: %s\n%s", argv[0], parsed.error.c_str(), board::usage(argv[0]).c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(board::usage(argv[0]).c_str(), stdout);
        return 0;
    }
    if (!board::install_stop_request_handler()) {
        std::perror("sigaction");
        return 1;
    }
    const char* password = std::getenv("NIMBRA_WIFI_PASSWORD");
    BoardRun run {parsed.options, password != nullptr ? password : "", 1};
    if (run.options.virtual_clock) {
#if NIMBRA_BOARD_ON_HOST_RTOS
        vHostRtosUseVirtualClock();
#else
        std::fprintf(stderr, "%s: --virtual-clock needs the host RTOS\n", argv[0]);
        return 2;
#endif
    }
    if (xTaskCreate(board_main, "board_main", MAIN_TASK_STACK_WORDS, &run, MAIN_TASK_PRIORITY, nullptr) != pdPASS) {
        std::fprintf(stderr, "%s: cannot create the board's main task\n", argv[0]);
        return 1;
    }
    vTaskStartScheduler();
    return run.exit_status;
}

int main(int argc, char** argv) {
    return board::exit_status_after_output(argv[0], run_program(argc, argv));
}
